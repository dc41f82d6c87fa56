#include "raw_text_carrier.h"

namespace vendrel {

CRawTextCarrier::CRawTextCarrier(QWidget *parent)
    : QWidget(parent), m_text(std::make_shared<const std::u16string>()) {
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void CRawTextCarrier::SetWindowText(std::u16string_view text) {
    // A fresh string of exactly the text's size: a small text that replaces a big one
    // must not keep the big one's capacity.
    m_text = std::make_shared<const std::u16string>(text.substr(0, text.find(u'\0')));
}

void CRawTextCarrier::SetWindowText(std::u16string &&text) {
    const size_t zero = text.find(u'\0');
    if (zero != std::u16string::npos)
        text.resize(zero);
    // A moved-in string keeps whatever spare room its builder left; give back any that
    // matters (a copy of a big text only to drop a few characters would cost more).
    if (text.capacity() - text.size() > text.size() / 64 + 256)
        text.shrink_to_fit();
    m_text = std::make_shared<const std::u16string>(std::move(text));
}

void CRawTextCarrier::SetSharedText(std::shared_ptr<const std::u16string> text) {
    if (!text) {
        m_text = std::make_shared<const std::u16string>();
        return;
    }
    const size_t zero = text->find(u'\0');
    if (zero != std::u16string::npos) {
        SetWindowText(std::u16string_view(*text).substr(0, zero));
        return;
    }
    m_text = std::move(text);
}

} // namespace vendrel
