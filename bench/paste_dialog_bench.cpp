// The paste dialog with a plan text of 60 million characters (a 60 MB file): opening it
// (the text into the edit, the first paint), confirming it (the text back out) and typing
// in it, a keystroke being the key's event and the repaint it causes.
// Peak memory is measured on one opening and confirmation outside the benchmark library:
//   paste_dialog_bench --once   (then read the peak RSS, e.g. with /usr/bin/time -v)
#include "bench/plan_generator.h"
#include "mainwindow/CExplainInputDlg.h"
#include "textpane/CPasteEdit.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace vendrel;

constexpr size_t kPlanChars = 60'000'000;

const std::u16string &PlanText() {
    static const std::u16string text = GenerateLargePlan(kPlanChars);
    return text;
}

// Shows a window and waits until the platform has exposed it: before that a repaint
// paints nothing.
void ShowExposed(QWidget &window) {
    window.show();
    const QDeadlineTimer deadline(10'000);
    while (!window.windowHandle()->isExposed()) {
        if (deadline.hasExpired()) {
            std::fputs("paste_dialog_bench: the dialog was never exposed\n", stderr);
            std::exit(1);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int Paints() const { return m_paints; }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        m_paints += event->type() == QEvent::Paint;
        return false;
    }

private:
    int m_paints = 0;
};

// One keystroke as the event loop delivers it: the key's event, then the repaint of what
// it changed (the edit's view, and a scroll bar whose range or place moved).
void Keystroke(QWidget &window, CPasteEdit &edit) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QCoreApplication::sendEvent(&edit, &key);
    QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest);
}

// A typing benchmark measures nothing unless every keystroke repainted the text.
void CheckRepainted(benchmark::State &state, const PaintCounter &counter) {
    if (counter.Paints() < static_cast<int>(state.iterations()))
        state.SkipWithError("a keystroke repainted nothing");
}

// Opens the dialog, paints it once and confirms it with OK.
void OpenAndConfirm(std::u16string &text) {
    CExplainInputDlg dialog(text);
    QTimer::singleShot(0, &dialog, [&] {
        dialog.Edit()->repaint();
        static_cast<QDialog &>(dialog).accept(); // what OK does
    });
    dialog.DoModal();
}

void BM_OpenPaintAndConfirm(benchmark::State &state) {
    for (auto _ : state) {
        std::u16string text = PlanText();
        OpenAndConfirm(text);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_OpenPaintAndConfirm)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenAndPaint(benchmark::State &state) {
    for (auto _ : state) {
        std::u16string text = PlanText();
        CExplainInputDlg dialog(text);
        ShowExposed(dialog);
        dialog.Edit()->repaint();
        benchmark::DoNotOptimize(dialog.Edit());
    }
}
BENCHMARK(BM_OpenAndPaint)->Unit(benchmark::kMillisecond)->Iterations(3);

// One typed character and the repaint after it, at places that alternate between the
// start and the end of the text: each keystroke goes to the far side of the whole text,
// the worst case for a store that keeps one place of editing.
void BM_TypeAcrossTheText(benchmark::State &state) {
    std::u16string text = PlanText();
    CExplainInputDlg dialog(text);
    ShowExposed(dialog);
    CPasteEdit &edit = *dialog.Edit();
    const PaintCounter counter(edit.viewport());
    const size_t lastLine = edit.LineCount() - 1;
    bool atEnd = false;
    for (auto _ : state) {
        edit.SetCaretPos({atEnd ? lastLine : 0, 0});
        Keystroke(dialog, edit);
        atEnd = !atEnd;
    }
    CheckRepainted(state, counter);
}
BENCHMARK(BM_TypeAcrossTheText)->Unit(benchmark::kMillisecond)->Iterations(20);

// Typing where it usually happens: at one place, character after character. The place
// is the start of the text, the start of a line in its middle, or its very end.
enum class Place { Start, Middle, End };

void TypeAt(benchmark::State &state, Place place) {
    std::u16string text = PlanText();
    CExplainInputDlg dialog(text);
    ShowExposed(dialog);
    CPasteEdit &edit = *dialog.Edit();
    switch (place) {
    case Place::Start:
        edit.SetCaretPos({0, 0});
        break;
    case Place::Middle:
        edit.SetCaretPos({edit.LineCount() / 2, 0});
        break;
    case Place::End:
        edit.SetCaretPos({SIZE_MAX, SIZE_MAX});
        break;
    }
    QCoreApplication::sendPostedEvents(&dialog, QEvent::UpdateRequest);
    const PaintCounter counter(edit.viewport());
    for (auto _ : state)
        Keystroke(dialog, edit);
    CheckRepainted(state, counter);
}

void BM_TypeAtTheStart(benchmark::State &state) {
    TypeAt(state, Place::Start);
}
BENCHMARK(BM_TypeAtTheStart)->Unit(benchmark::kMillisecond)->Iterations(20);

// In the middle.
void BM_TypeInPlace(benchmark::State &state) {
    TypeAt(state, Place::Middle);
}
BENCHMARK(BM_TypeInPlace)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_TypeAtTheEnd(benchmark::State &state) {
    TypeAt(state, Place::End);
}
BENCHMARK(BM_TypeAtTheEnd)->Unit(benchmark::kMillisecond)->Iterations(20);

// Typing in the middle of a line of ten million characters, such as a node line with a
// huge filter: the line is held and measured as one.
void BM_TypeInAHugeLine(benchmark::State &state) {
    std::u16string text = u"Seq Scan on t\r\n  Filter: ";
    text.append(10'000'000, u'7');
    text += u"\r\n";
    text += PlanText().substr(0, 1'000'000);
    CExplainInputDlg dialog(text);
    ShowExposed(dialog);
    CPasteEdit &edit = *dialog.Edit();
    edit.SetCaretPos({1, 5'000'000});
    QCoreApplication::sendPostedEvents(&dialog, QEvent::UpdateRequest);
    const PaintCounter counter(edit.viewport());
    for (auto _ : state)
        Keystroke(dialog, edit);
    CheckRepainted(state, counter);
}
BENCHMARK(BM_TypeInAHugeLine)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--once") == 0) {
        std::u16string text = GenerateLargePlan(kPlanChars);
        OpenAndConfirm(text);
        return text.empty() ? 1 : 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
