// A hidden control that only holds a text: the plan text the next parse reads. It never
// lays the text out, so a 64 MiB plan costs one string and nothing more. The text is
// immutable and shared: the parser and the plan can hold the same buffer instead of a
// copy. Like a plain edit control it keeps a text only up to its first zero character.
#pragma once

#include <QWidget>

#include <cstdint>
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
    // Takes valid UTF-8 without a zero character (utf8 lies in owner), decoded only when the
    // text is first asked for: a plan read straight from a file's bytes needs its UTF-16
    // copy only if the paste dialog shows it.
    void SetUtf8Text(std::shared_ptr<const std::string> owner, std::string_view utf8);

    const std::u16string &GetWindowText() const { return *SharedText(); }
    // The held text itself, never null; it never changes while anyone holds it.
    std::shared_ptr<const std::u16string> SharedText() const;
    // Changes with every text given, and tells whether the text is still the one given
    // without decoding a text that waits.
    uint64_t TextId() const { return m_textId; }

private:
    void Replace(std::shared_ptr<const std::u16string> text);

    mutable std::shared_ptr<const std::u16string> m_text;
    // A text waiting to be decoded; m_text is then null.
    mutable std::shared_ptr<const std::string> m_utf8Owner;
    mutable std::string_view m_utf8;
    uint64_t m_textId = 0;
};

} // namespace vendrel
