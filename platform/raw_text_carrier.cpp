#include "raw_text_carrier.h"

namespace vendrel {

CRawTextCarrier::CRawTextCarrier(QWidget *parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void CRawTextCarrier::SetWindowText(std::u16string_view text) {
    m_text.assign(text.substr(0, text.find(u'\0')));
}

void CRawTextCarrier::SetWindowText(std::u16string &&text) {
    const size_t zero = text.find(u'\0');
    if (zero != std::u16string::npos)
        text.resize(zero);
    m_text = std::move(text);
}

} // namespace vendrel
