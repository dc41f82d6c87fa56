// File names as the system has them: bytes, in no promised encoding. A name that is not
// valid UTF-8 still names a file, so it must survive the trip through QString and back.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace vendrel {

// Valid UTF-8 decodes as usual; each byte of an invalid sequence becomes the lone
// surrogate U+DC80 + byte, so that FileNameToBytes gives the bytes back exactly.
QString FileNameFromBytes(QByteArrayView bytes);

// The inverse: U+DC80..U+DCFF standing alone become their byte again, everything else is
// encoded as UTF-8. Any other lone surrogate, which no file name decodes to, becomes
// U+FFFD.
QByteArray FileNameToBytes(const QString &name);

} // namespace vendrel
