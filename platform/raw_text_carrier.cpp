#include "raw_text_carrier.h"

#include "text_decoding.h"

namespace vendrel {

CRawTextCarrier::CRawTextCarrier(QWidget *parent)
    : QWidget(parent), m_text(std::make_shared<const std::u16string>()) {
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void CRawTextCarrier::SetWindowText(std::u16string_view text) {
    // A fresh string of exactly the text's size: a small text that replaces a big one
    // must not keep the big one's capacity.
    Replace(std::make_shared<const std::u16string>(text.substr(0, text.find(u'\0'))));
}

void CRawTextCarrier::SetWindowText(std::u16string &&text) {
    const size_t zero = text.find(u'\0');
    if (zero != std::u16string::npos)
        text.resize(zero);
    // A moved-in string keeps whatever spare room its builder left; give back any that
    // matters (a copy of a big text only to drop a few characters would cost more).
    if (text.capacity() - text.size() > text.size() / 64 + 256)
        text.shrink_to_fit();
    Replace(std::make_shared<const std::u16string>(std::move(text)));
}

void CRawTextCarrier::SetSharedText(std::shared_ptr<const std::u16string> text) {
    if (!text) {
        Replace(std::make_shared<const std::u16string>());
        return;
    }
    const size_t zero = text->find(u'\0');
    if (zero != std::u16string::npos) {
        SetWindowText(std::u16string_view(*text).substr(0, zero));
        return;
    }
    Replace(std::move(text));
}

void CRawTextCarrier::SetUtf8Text(std::shared_ptr<const std::string> owner, std::string_view utf8) {
    Replace(nullptr);
    m_utf8Owner = std::move(owner);
    m_utf8 = utf8;
}

std::shared_ptr<const std::u16string> CRawTextCarrier::SharedText() const {
    if (!m_text) {
        std::optional<std::u16string> decoded = DecodeUtf8Strict(m_utf8);
        m_text = std::make_shared<const std::u16string>(decoded ? std::move(*decoded)
                                                                : std::u16string());
        m_utf8Owner.reset();
        m_utf8 = {};
    }
    return m_text;
}

void CRawTextCarrier::Replace(std::shared_ptr<const std::u16string> text) {
    m_text = std::move(text);
    m_utf8Owner.reset();
    m_utf8 = {};
    ++m_textId;
}

} // namespace vendrel
