// Renders the built-in sample plan on the canvas at its natural size and saves it as a
// PNG: the picture of the canvas shown in the README.
//   canvas_render_sample <output.png> [width height]
#include "canvas/CPlanCanvasCtrl.h"
#include "plan/plan_parser.h"
#include "plan/sample_plan.h"
#include "plan/text_util.h"

#include <QApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: %s <output.png> [width height]\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    vendrel::ParsedPlan plan;
    std::u16string error;
    if (!vendrel::ParsePlanText(vendrel::SamplePlanText, plan, error)) {
        std::fprintf(stderr, "%s\n", vendrel::ToUtf8(error).c_str());
        return 1;
    }
    vendrel::CPlanCanvasCtrl canvas;
    // Room for the whole sample at scale 1 unless a size is given.
    const int width = argc == 4 ? std::atoi(argv[2]) : 560;
    const int height = argc == 4 ? std::atoi(argv[3]) : 1330;
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
        std::fprintf(stderr, "width and height must be 1 to 8192\n");
        return 2;
    }
    canvas.resize(width, height);
    canvas.SetPlan(plan);
    const QImage image = canvas.grab().toImage();
    if (!image.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
