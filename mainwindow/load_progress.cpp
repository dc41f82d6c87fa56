#include "load_progress.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace vendrel {

namespace {

// A file's name may be long; the window keeps a sensible width and shows both its ends.
constexpr int kMaxNamePixels = 420;
// Steps closer together than this are not worth a repaint.
constexpr qint64 kRepaintIntervalMs = 25;

} // namespace

// A splash screen's type is the one window managers give neither a title bar nor any
// action but a move: any title bar would bring its buttons (openbox draws its button
// layout on every title bar, whatever the window asks for), and a close or minimise
// offered would do nothing. Customised, so that Qt adds no title-bar hints of its own.
LoadProgressWindow::LoadProgressWindow(QWidget *parent)
    : QProgressDialog(parent, Qt::SplashScreen | Qt::CustomizeWindowHint) {}

void LoadProgressWindow::closeEvent(QCloseEvent *event) {
    event->ignore();
}

// Esc would reject the dialog and hide it halfway through the load.
void LoadProgressWindow::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QProgressDialog::keyPressEvent(event);
}

void LoadProgressWindow::paintEvent(QPaintEvent *event) {
    QProgressDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

LoadProgress::LoadProgress(QWidget *parent, const QString &source, size_t textChars)
    : m_dialog(parent), m_textChars(std::max<size_t>(textChars, 1)) {
    m_dialog.setWindowTitle(QStringLiteral("Vendrel"));
    m_dialog.setCancelButton(nullptr);
    m_dialog.setRange(0, kDone);
    m_dialog.setMinimumDuration(0);
    m_dialog.setAutoClose(false);
    m_dialog.setAutoReset(false);
    const QString name = m_dialog.fontMetrics().elidedText(source, Qt::ElideMiddle, kMaxNamePixels);
    m_dialog.setLabelText(LabelText(name));
    m_dialog.setValue(0);
    m_dialog.show();
    Repaint();
}

QString LoadProgress::LabelText(const QString &source) {
    const QString reading = QStringLiteral("読み込み中...");
    return source.isEmpty() ? reading : reading + QLatin1Char(' ') + source;
}

void LoadProgress::Parsed(size_t charsRead) {
    Reach(static_cast<int>(kParsed * std::min(charsRead, m_textChars) / m_textChars));
}

void LoadProgress::Reach(int point) {
    m_dialog.setValue(std::max(m_dialog.value(), std::min(point, kDone)));
    Repaint();
}

void LoadProgress::Between(int from, int to, size_t done, size_t total) {
    if (m_sinceRepaint.isValid() && m_sinceRepaint.elapsed() < kRepaintIntervalMs)
        return;
    const size_t part = std::min(done, total);
    Reach(from + static_cast<int>(static_cast<double>(to - from) * static_cast<double>(part) /
                                  static_cast<double>(std::max<size_t>(total, 1))));
}

void LoadProgress::Repaint() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_sinceRepaint.start();
}

} // namespace vendrel
