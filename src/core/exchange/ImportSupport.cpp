/*
 * Provides helpers the import readers share, plus SourceKeys. readFile bounds how much a file may
 * hold. decodeText and parseJson turn bytes that are not UTF-8 into U+FFFD instead of failing, and
 * parseJson reports a break with its line number but without quoting the file. titleFromText and
 * localNoon supply defaults for entries that lack a title or a time. SourceKeys counts repeated
 * identities within one source so that each repeat gets its own key.
 */
#include "exchange/ImportSupport.h"

#include "crypto/Sha256.h"
#include "exchange/ExchangeError.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTime>

namespace {

// This is measured in UTF-16 code units, before the ellipsis is added.
constexpr int kTitleLength = 60;

} // namespace

void ImportSupport::checkCancel(const std::atomic_bool *cancel)
{
    // A null pointer means the read cannot be cancelled.
    if (cancel && cancel->load())
        throw ExchangeCancelledError(QStringLiteral("导入已取消"));
}

QString ImportSupport::decodeText(const QByteArray &bytes)
{
    // A stateless decoder decodes the bytes in one call, with no state carried over.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    return utf8.decode(bytes);
}

QByteArray ImportSupport::readFile(const QString &path, const QString &label, qint64 maxBytes)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw ExchangeFormatError(QStringLiteral("%1：无法打开（%2）").arg(label, in.errorString()));
    if (in.size() > maxBytes)
        throw ExchangeFormatError(QStringLiteral("%1：文件太大，超过 %2 MB").arg(label).arg(maxBytes >> 20));
    // Read what the file holds (one byte more shows a file that grew past the limit meanwhile), not
    // a buffer of the limit's size.
    QByteArray bytes = in.read(qMin(in.size(), maxBytes) + 1);
    if (in.error() != QFileDevice::NoError)
        throw ExchangeFormatError(QStringLiteral("%1：读取失败（%2）").arg(label, in.errorString()));
    // Getting more than maxBytes back means the file holds more than the limit.
    if (bytes.size() > maxBytes)
        throw ExchangeFormatError(QStringLiteral("%1：文件太大，超过 %2 MB").arg(label).arg(maxBytes >> 20));
    return bytes;
}

Json ImportSupport::parseJson(const QByteArray &bytes, const QString &label)
{
    // The JSON reader refuses bytes that are no UTF-8; such bytes become U+FFFD first. Valid files,
    // the usual case, are read as they are.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    // The bytes are re-encoded only when decoding hit an error; each U+FFFD then becomes its three
    // UTF-8 bytes.
    const QByteArray clean = utf8.hasError() ? text.toUtf8() : bytes;
    try {
        return Json::parse(clean.constBegin(), clean.constEnd());
    } catch (const nlohmann::json::parse_error &e) {
        const qsizetype upTo = qBound(qsizetype(0), qsizetype(e.byte), clean.size());
        const qsizetype line = QByteArrayView(clean.constData(), upTo).count('\n') + 1;
        throw ExchangeFormatError(QStringLiteral("%1 第 %2 行：不是完整的 JSON").arg(label).arg(line));
    }
}

QString ImportSupport::kindOf(const Json &value)
{
    if (value.is_string())
        return QStringLiteral("文字");
    if (value.is_number())
        return QStringLiteral("数字");
    if (value.is_boolean())
        return QStringLiteral("是非值");
    if (value.is_array())
        return QStringLiteral("列表");
    if (value.is_object())
        return QStringLiteral("对象");
    // This covers null and any other kind of value.
    return QStringLiteral("空值");
}

QString ImportSupport::titleFromText(const QString &markdown)
{
    // Matches Markdown images of the form ![alt](target).
    static const QRegularExpression picture(QStringLiteral(R"(!\[[^\]]*\]\([^)]*\))"));
    // Matches an opening heading run of 1–6 # indented by up to three spaces, or a closing run of
    // # at the end of the line.
    static const QRegularExpression headingMarks(QStringLiteral(R"(^\s{0,3}#{1,6}\s+|\s+#+\s*$)"));
    for (QString line : markdown.split(QLatin1Char('\n'))) {
        line.remove(picture);
        line.remove(headingMarks);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (line.size() > kTitleLength) {
            qsizetype cut = kTitleLength;
            // Cutting before a high surrogate keeps a surrogate pair whole. An emoji occupying
            // units 59 and 60 is dropped entirely, leaving 59 units.
            if (line.at(cut - 1).isHighSurrogate())
                --cut;
            // The ellipsis makes a cut title one unit longer than the limit.
            line = line.left(cut) + QStringLiteral("…");
        }
        return line;
    }
    // Text that has no line with words yields an empty title.
    return {};
}

int64_t ImportSupport::localNoon(QDate day)
{
    return QDateTime(day, QTime(12, 0), Qt::LocalTime).toMSecsSinceEpoch();
}

QByteArray SourceKeys::next(const QByteArray &identity)
{
    const QByteArray hash = Sha256::hex(identity);
    // The count is kept per hash within this SourceKeys object and reaches 1 on the first call.
    const int seen = ++m_seen[hash];
    QByteArray key = m_format + ':' + hash;
    // The first occurrence gets no suffix, giving "jrnl:<hash>"; the second becomes
    // "jrnl:<hash>#2".
    if (seen > 1)
        key += '#' + QByteArray::number(seen);
    return key;
}
