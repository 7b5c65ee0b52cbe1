/*
 * Decodes HTML character references: the six named ones in the table below and decimal or
 * hexadecimal numeric ones. DecodeEntities walks the text and hands each "&" to AppendEntity,
 * which writes the decoded character or a bare "&" and returns where the walk resumes.
 */
#include "HtmlEntities.h"

#include <initializer_list>
#include <utility>

namespace richtext {

qsizetype AppendEntity(QStringView Text, qsizetype At, QString& Out) {
    const qsizetype end = Text.indexOf(u';', At);
    // With no ";" within LongestEntity characters, the "&" is kept as text and the caller's next
    // step starts at the character after it, so "&amp" with no ";" stays "&amp".
    if (end < 0 || end - At > LongestEntity) {
        Out += u'&';
        return At;
    }
    const QStringView name = Text.mid(At + 1, end - At - 1);
    static const std::initializer_list<std::pair<const char16_t*, char16_t>> named = {
        {u"lt", u'<'},   {u"gt", u'>'},    {u"amp", u'&'},
        {u"quot", u'"'}, {u"apos", u'\''}, {u"nbsp", u'\u00a0'}};
    for (const auto& [entityName, character] : named)
        if (name == QStringView(entityName)) {
            Out += QChar(character);
            return end;
        }
    if (name.startsWith(u'#')) {
        bool ok = false;
        const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
        // "#x41" reads "41" in base 16 as 0x41, an "A"; zero, values past 0x10FFFF and surrogates
        // are refused and keep the "&".
        const uint code = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
        if (ok && code > 0 && code <= 0x10FFFF && !QChar::isSurrogate(code)) {
            const char32_t wide = code;
            Out += QString::fromUcs4(&wide, 1);
            return end;
        }
    }
    Out += u'&';
    return At;
}

QString DecodeEntities(QStringView Text) {
    if (!Text.contains(u'&'))
        return Text.toString();
    QString out;
    out.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        if (Text[i] == u'&')
            i = AppendEntity(Text, i, out);
        else
            out += Text[i];
    }
    return out;
}

} // namespace richtext
