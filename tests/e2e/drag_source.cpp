// The other program of the end-to-end drag test: a window holding a text that a press and
// a move in it drag away as text/plain, offering Copy and Move and asking for Move, as a
// text editor does with its selection. After a Move it gives up its text, as the editor
// would delete it. It appends to the result file a line "over ACTION" whenever the window
// under the pointer answers with another action, and "end ACTION CHARACTERS" when the drag
// ends: the action the target took and the characters the source still holds.
//
// Usage: e2e_drag_source TEXT_FILE RESULT_FILE X Y WIDTH HEIGHT
#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <cstdio>

namespace {

const char *ActionName(Qt::DropAction action) {
    switch (action) {
    case Qt::CopyAction:
        return "copy";
    case Qt::MoveAction:
        return "move";
    case Qt::LinkAction:
        return "link";
    case Qt::IgnoreAction:
        return "ignore";
    default:
        return "other";
    }
}

class CDragSource : public QWidget {
public:
    CDragSource(QString text, QString resultPath)
        : m_text(std::move(text)), m_resultPath(std::move(resultPath)) {
        setWindowTitle(QStringLiteral("DragSource"));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x20, 0x40, 0x80));
        painter.setPen(Qt::white);
        painter.drawText(rect().adjusted(4, 4, -4, -4), Qt::TextWrapAnywhere, m_text);
    }

    void mousePressEvent(QMouseEvent *event) override {
        m_pressedAt = event->position().toPoint();
        m_pressed = event->button() == Qt::LeftButton;
    }

    void mouseReleaseEvent(QMouseEvent *) override { m_pressed = false; }

    void mouseMoveEvent(QMouseEvent *event) override {
        if (!m_pressed || (event->position().toPoint() - m_pressedAt).manhattanLength() <
                              QApplication::startDragDistance())
            return;
        m_pressed = false;
        auto *data = new QMimeData;
        data->setText(m_text);
        // On the heap, as the toolkit wants it: the target may ask for the data after exec()
        // has returned.
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        connect(drag, &QDrag::actionChanged, this, [this](Qt::DropAction action) {
            Record(QByteArray("over ") + ActionName(action));
        });
        const Qt::DropAction result = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
        if (result == Qt::MoveAction) {
            m_text.clear();
            update();
        }
        Record(QByteArray("end ") + ActionName(result) + ' ' + QByteArray::number(m_text.size()));
    }

private:
    void Record(const QByteArray &line) const {
        QFile file(m_resultPath);
        if (!file.open(QIODevice::Append | QIODevice::Text)) {
            std::fprintf(stderr, "e2e_drag_source: cannot write %s\n", qPrintable(m_resultPath));
            return;
        }
        file.write(line + '\n');
    }

    QString m_text;
    QString m_resultPath;
    QPoint m_pressedAt;
    bool m_pressed = false;
};

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    bool numbers = args.size() == 7;
    int geometry[4] = {};
    for (int i = 0; numbers && i < 4; ++i)
        geometry[i] = args[3 + i].toInt(&numbers);
    if (!numbers) {
        std::fprintf(stderr, "usage: e2e_drag_source TEXT_FILE RESULT_FILE X Y WIDTH HEIGHT\n");
        return 2;
    }
    QFile textFile(args[1]);
    if (!textFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "e2e_drag_source: cannot read %s\n", qPrintable(args[1]));
        return 2;
    }
    CDragSource source(QString::fromUtf8(textFile.readAll()), args[2]);
    source.setGeometry(geometry[0], geometry[1], geometry[2], geometry[3]);
    source.show();
    return app.exec();
}
