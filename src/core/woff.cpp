/*
 * Rebuilds a plain font in one pass over the WOFF table directory, then one over the tables it
 * collected. The first pass checks and unpacks each table, and a bad one ends the decoding with
 * empty bytes before any output exists. The second writes the directory and the table data
 * together, in the input's order.
 */
#include "core/woff.h"

#include <QList>
#include <QtEndian>

namespace core {

namespace {

quint32 be32(const char* p) { return qFromBigEndian<quint32>(p); }
quint16 be16(const char* p) { return qFromBigEndian<quint16>(p); }
void put32(QByteArray& out, qsizetype at, quint32 v) { qToBigEndian<quint32>(v, out.data() + at); }
void put16(QByteArray& out, qsizetype at, quint16 v) { qToBigEndian<quint16>(v, out.data() + at); }

} // namespace

QByteArray sfntFromWoff(const QByteArray& woff)
{
    constexpr qsizetype headerSize = 44, woffEntry = 20, sfntEntry = 16;
    constexpr quint32 maxTableSize = 64u << 20;
    if (woff.size() < headerSize || !woff.startsWith("wOFF"))
        return {};
    const char* d = woff.constData();
    const quint32 flavor = be32(d + 4);
    const quint16 numTables = be16(d + 12);
    if (numTables == 0 || headerSize + qsizetype(numTables) * woffEntry > woff.size())
        return {};

    struct Table {
        quint32 tag, checksum;
        QByteArray data;
    };
    QList<Table> tables;
    tables.reserve(numTables);
    qsizetype total = 12 + qsizetype(numTables) * sfntEntry;
    for (int i = 0; i < numTables; ++i) {
        const char* e = d + headerSize + i * woffEntry;
        const quint32 offset = be32(e + 4), compLength = be32(e + 8), origLength = be32(e + 12);
        // Summed as qsizetype, since offset plus length could wrap in 32 bits and slip past the
        // check.
        if (origLength > maxTableSize || compLength > origLength
            || qsizetype(offset) + qsizetype(compLength) > woff.size())
            return {};
        QByteArray data;
        // Equal lengths mark a table stored without compression.
        if (compLength == origLength) {
            data = woff.mid(offset, compLength);
        } else {
            // qUncompress wants the expected size in front of the zlib stream.
            QByteArray z(4, '\0');
            put32(z, 0, origLength);
            z.append(d + offset, compLength);
            data = qUncompress(z);
            // A failed qUncompress gives empty bytes; origLength is at least 1 here, so that never
            // matches.
            if (data.size() != qsizetype(origLength))
                return {};
        }
        // Rounded up to a multiple of four, as the padding below does: 5 bytes count as 8.
        total += (data.size() + 3) & ~qsizetype(3);
        tables.append({be32(e), be32(e + 16), std::move(data)});
    }

    QByteArray out(12 + qsizetype(numTables) * sfntEntry, '\0');
    out.reserve(total);
    quint16 pow2 = 1, log2 = 0;
    // Largest power of two within numTables: 10 tables give pow2 8 and log2 3, so the fields below
    // hold 128, 3 and 32.
    while (quint32(pow2) * 2 <= numTables) {
        pow2 *= 2;
        ++log2;
    }
    put32(out, 0, flavor);
    put16(out, 4, numTables);
    put16(out, 6, quint16(pow2 * 16));
    put16(out, 8, log2);
    put16(out, 10, quint16(numTables * 16 - pow2 * 16));
    for (int i = 0; i < tables.size(); ++i) {
        const Table& tb = tables[i];
        const qsizetype rec = 12 + i * sfntEntry;
        put32(out, rec, tb.tag);
        put32(out, rec + 4, tb.checksum);
        // Must be read before the append: the current end of the output is where this table
        // starts.
        put32(out, rec + 8, quint32(out.size()));
        put32(out, rec + 12, quint32(tb.data.size()));
        out.append(tb.data);
        while (out.size() % 4)
            out.append('\0');
    }
    return out;
}

} // namespace core
