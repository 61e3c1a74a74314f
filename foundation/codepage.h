#pragma once

#include <QByteArray>
#include <QString>
#include <QStringEncoder>
#include <QStringView>

// Conversions between the program's GBK texts (code page 936) and Unicode.
// They happen only at the edges: file paths handed to the platform and texts
// shown in or typed into widgets. Everything in between stays GBK bytes.
//
// The table is that of Windows code page 936: 0x80 is the euro sign, every
// assigned two-byte code round-trips, and so do the user-defined areas.

// GBK bytes to Unicode. Bytes that form no GBK character become U+FFFD.
QString gbkToUnicode(const QByteArray &gbk);

// Unicode to GBK bytes. A character that GBK cannot hold becomes "?".
QByteArray unicodeToGbk(const QString &text);

// True when every character of the text has a GBK code, so that
// gbkToUnicode(unicodeToGbk(text)) == text.
bool isGbkEncodable(const QString &text);

// The GBK bytes of a UTF-8 literal of this source code.
QByteArray gbkFromUtf8(const char *utf8);

// Puts many texts' GBK bytes one after another into one buffer with a single
// converter, for content made of many pieces (thousands of items), where a
// converter per piece would cost most of the time. Each piece gives exactly
// the bytes unicodeToGbk gives for it. A converter carries state: one object
// per thread, and per piece of work.
class GbkAppender {
public:
    GbkAppender();
    void append(QByteArray &out, QStringView text);

private:
    QStringEncoder m_encoder;
};
