// The progress window of a log being indexed: shown once the indexing has run for a
// second, it gives the bytes read against the files' size and a bar, and its キャンセル
// button (or Esc, or closing it) stops the indexing. It does not hold the window: the
// plan shown before stays usable meanwhile.
#pragma once

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

#include <cstdint>

class QTimer;

namespace vendrel {

class LogIndexLoader;

class LogLoadProgress : public QObject {
    Q_OBJECT
public:
    // `source` names what is read (a file's or a folder's name).
    LogLoadProgress(QWidget *parent, LogIndexLoader &loader, const QString &source);
    ~LogLoadProgress() override;

    // "ログを読み込んでいます… 123 MB / 1,024 MB"
    static QString BytesText(uint64_t read, uint64_t total);

    QProgressDialog &Window() { return *m_dialog; }

private:
    void Update();

    LogIndexLoader &m_loader;
    QString m_source;
    // A child of the window too, which may let go of it first as it closes.
    QPointer<QProgressDialog> m_dialog;
    QTimer *m_timer;
};

} // namespace vendrel
