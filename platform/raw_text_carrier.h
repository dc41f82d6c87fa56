// A hidden control that only holds a text: the plan text the next parse reads. It never
// lays the text out, so a 64 MiB plan costs one string and nothing more. The text is
// immutable and shared: the parser and the plan can hold the same buffer instead of a
// copy. Like a plain edit control it keeps a text only up to its first zero character.
#pragma once

#include <QWidget>

#include <memory>
#include <string>
#include <string_view>

namespace vendrel {

class CRawTextCarrier : public QWidget {
    Q_OBJECT
public:
    explicit CRawTextCarrier(QWidget *parent = nullptr);

    void SetWindowText(std::u16string_view text);
    void SetWindowText(std::u16string &&text);
    // Takes a shared text as it is; a text with a zero character is cut there (a copy).
    void SetSharedText(std::shared_ptr<const std::u16string> text);

    const std::u16string &GetWindowText() const { return *m_text; }
    // The held text itself, never null; it never changes while anyone holds it.
    std::shared_ptr<const std::u16string> SharedText() const { return m_text; }

private:
    std::shared_ptr<const std::u16string> m_text;
};

} // namespace vendrel
