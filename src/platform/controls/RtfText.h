// Inside the rich edit: the rich-text format read into and written from a Qt text document.
// The reader knows what documents of the program use: groups, destinations it skips, the font
// and colour tables, bold/italic/underline/strike, sizes, colours, paragraph alignment and
// indents, tabs and line breaks, hexadecimal (code page) and Unicode characters, and field
// results. The writer produces the same subset.
#pragma once

#include <string>

class QTextCursor;
class QTextDocument;

namespace halmora::controls::detail
{
// Inserts the document described by `rtf` at the cursor (replacing its selection); `pointToPixel`
// turns point sizes into the document's pixel sizes. False when the text is not rich text.
bool InsertRtf(QTextCursor& cursor, const std::string& rtf, double pointToPixel);
// The document (or the cursor's selection when it has one and `selectionOnly`) as rich text.
std::string DocumentToRtf(const QTextDocument& doc, const QTextCursor* selection, double pixelToPoint);
} // namespace halmora::controls::detail
