// The texts the windows show are written as UTF-16 literals (u"開く..."); this makes one a
// QString.
#pragma once

#include <QString>

namespace vendrel {

inline QString Text(const char16_t *text) {
    return QString::fromUtf16(text);
}

} // namespace vendrel
