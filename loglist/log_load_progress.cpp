#include "log_load_progress.h"

#include "log_index_loader.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QLocale>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>

namespace vendrel {

namespace {

// A quicker load shows no window: it would only flash.
constexpr int kShowAfterMs = 1000;
constexpr int kUpdateEveryMs = 100;
constexpr int kBarSteps = 1000;

// Esc cancels where the window has the keys, whether or not it is the active window that
// the dialog's own shortcut waits for.
class CancelOnEscDialog : public QProgressDialog {
public:
    using QProgressDialog::QProgressDialog;

protected:
    void keyPressEvent(QKeyEvent *event) override {
        if (event->matches(QKeySequence::Cancel)) {
            emit canceled();
            return;
        }
        QProgressDialog::keyPressEvent(event);
    }
};

} // namespace

LogLoadProgress::LogLoadProgress(QWidget *parent, LogIndexLoader &loader, const QString &source)
    : QObject(parent), m_loader(loader), m_source(source) {
    m_dialog = new CancelOnEscDialog(parent);
    m_dialog->setWindowTitle(QStringLiteral("ログの読み込み"));
    m_dialog->setCancelButtonText(QStringLiteral("キャンセル"));
    m_dialog->setRange(0, kBarSteps);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    // Shown only by the timer below, never by the dialog's own estimate.
    m_dialog->setMinimumDuration(INT_MAX);
    m_dialog->setWindowModality(Qt::NonModal);
    m_dialog->hide();
    // Cancel, Esc and the title bar's close all end here.
    connect(m_dialog, &QProgressDialog::canceled, &m_loader, &LogIndexLoader::Stop);
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &LogLoadProgress::Update);
    m_timer->start(kUpdateEveryMs);
    QTimer::singleShot(kShowAfterMs, this, [this] {
        if (m_loader.Running() && !m_dialog->wasCanceled()) {
            Update();
            m_dialog->show();
        }
    });
    Update();
}

LogLoadProgress::~LogLoadProgress() {
    delete m_dialog;
}

QString LogLoadProgress::BytesText(uint64_t read, uint64_t total) {
    const QLocale grouped(QLocale::English);
    const auto megabytes = [&grouped](uint64_t bytes) {
        return grouped.toString(static_cast<qulonglong>(bytes >> 20));
    };
    return QStringLiteral("ログを読み込んでいます… %1 MB / %2 MB")
        .arg(megabytes(std::min(read, total)), megabytes(total));
}

void LogLoadProgress::Update() {
    const uint64_t total = m_loader.TotalBytes();
    const uint64_t read = std::min(m_loader.BytesRead(), total);
    QString label = BytesText(read, total);
    if (!m_source.isEmpty())
        label = m_source + u'\n' + label;
    m_dialog->setLabelText(label);
    m_dialog->setValue(total == 0 ? 0 : static_cast<int>(read * kBarSteps / total));
}

} // namespace vendrel
