#pragma once
// The WOFF 1.0 decoder, kept free of everything but QtCore: the build's font tool compiles it
// too, so that the application embeds plain TrueType and decodes nothing at start-up.
#include <QByteArray>

namespace core {

// Decodes a WOFF 1.0 font into the plain TrueType/OpenType bytes every font database accepts;
// gives empty bytes when the data is not a well-formed WOFF file.
QByteArray sfntFromWoff(const QByteArray& woff);

} // namespace core
