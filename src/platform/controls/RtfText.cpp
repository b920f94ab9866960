// The rich-text reader and writer of the rich edit.
#include "platform/controls/RtfText.h"

#include <QColor>
#include <QTextBlock>
#include <QTextCodec>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>

#include <cctype>
#include <map>
#include <set>
#include <vector>

namespace halmora::controls::detail
{
namespace rtf_impl
{
struct CharState
{
    bool bold = false, italic = false, underline = false, strike = false;
    int halfPoints = 24;
    int color = 0; // index into the colour table; 0 the automatic colour
    int back = 0;
    int font = -1;
    int unicodeSkip = 1;
    bool skip = false; // inside a destination that is not shown
};

struct ParaState
{
    Qt::Alignment align = Qt::AlignLeft;
    int leftTwips = 0, rightTwips = 0, firstTwips = 0;
    int beforeTwips = 0, afterTwips = 0;
};

class Reader
{
public:
    Reader(QTextCursor& cursor, double pointToPixel) : cursor_(cursor), k_(pointToPixel) {}

    bool Run(const std::string& text)
    {
        if (text.compare(0, 5, "{\\rtf") != 0)
            return false;
        codec_ = QTextCodec::codecForName("Windows-1252");
        cursor_.beginEditBlock();
        cursor_.removeSelectedText();
        firstBlock_ = true;
        ApplyBlock();
        for (pos_ = 0; pos_ < text.size();)
        {
            const char c = text[pos_];
            if (c == '{')
            {
                Flush();
                stack_.push_back(state_);
                // A group inside a table or a skipped destination belongs to it.
                groupKinds_.push_back(Current());
                ++pos_;
            }
            else if (c == '}')
            {
                Flush();
                EndGroup();
                ++pos_;
            }
            else if (c == '\\')
                ControlWord(text);
            else if (c == '\r' || c == '\n')
                ++pos_;
            else
            {
                // Characters that stand in for a \uN are skipped.
                if (skipChars_ > 0)
                    --skipChars_;
                else
                    bytes_.push_back(c);
                ++pos_;
            }
        }
        Flush();
        cursor_.endEditBlock();
        return true;
    }

private:
    enum class Group
    {
        Normal,
        FontTable,
        ColorTable,
        Skipped
    };

    void EndGroup()
    {
        if (groupKinds_.empty())
            return;
        const Group kind = groupKinds_.back();
        groupKinds_.pop_back();
        if (kind == Group::FontTable && fontIndex_ >= 0 && !fontName_.empty())
        {
            fonts_[fontIndex_] = Trimmed(fontName_);
            fontName_.clear();
        }
        if (!stack_.empty())
        {
            state_ = stack_.back();
            stack_.pop_back();
        }
    }

    static std::string Trimmed(std::string s)
    {
        while (!s.empty() && (s.back() == ';' || s.back() == ' '))
            s.pop_back();
        while (!s.empty() && s.front() == ' ')
            s.erase(s.begin());
        return s;
    }

    Group Current() const { return groupKinds_.empty() ? Group::Normal : groupKinds_.back(); }

    // Text collected so far goes into the document (or the table being read).
    void Flush()
    {
        if (bytes_.empty() && unicode_.isEmpty())
            return;
        QString text = unicode_;
        if (!bytes_.empty())
            text += codec_ ? codec_->toUnicode(bytes_.data(), static_cast<int>(bytes_.size())) : QString::fromLatin1(bytes_.data(), static_cast<int>(bytes_.size()));
        bytes_.clear();
        unicode_.clear();
        switch (Current())
        {
        case Group::FontTable: fontName_ += text.toStdString(); return;
        case Group::ColorTable:
            for (QChar ch : text)
                if (ch == QLatin1Char(';'))
                {
                    colors_.push_back(haveColor_ ? QColor(r_, g_, b_) : QColor());
                    r_ = g_ = b_ = 0;
                    haveColor_ = false;
                }
            return;
        case Group::Skipped: return;
        case Group::Normal: break;
        }
        if (state_.skip)
            return;
        Materialize();
        cursor_.insertText(text, Format());
    }

    QTextCharFormat Format() const
    {
        QTextCharFormat f;
        f.setFontWeight(state_.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(state_.italic);
        f.setFontUnderline(state_.underline);
        f.setFontStrikeOut(state_.strike);
        // Sizes in pixels at the display scale (Qt's point sizes follow the screen, not it).
        f.setProperty(QTextFormat::FontPixelSize, static_cast<int>(state_.halfPoints / 2.0 * k_ + 0.5));
        if (state_.color > 0 && state_.color < static_cast<int>(colors_.size()) && colors_[static_cast<size_t>(state_.color)].isValid())
            f.setForeground(colors_[static_cast<size_t>(state_.color)]);
        if (state_.back > 0 && state_.back < static_cast<int>(colors_.size()) && colors_[static_cast<size_t>(state_.back)].isValid())
            f.setBackground(colors_[static_cast<size_t>(state_.back)]);
        auto font = fonts_.find(state_.font);
        if (font != fonts_.end())
            f.setFontFamily(QString::fromStdString(font->second));
        return f;
    }

    void ApplyBlock()
    {
        QTextBlockFormat b;
        b.setAlignment(para_.align);
        b.setLeftMargin(para_.leftTwips / 20.0 * k_);
        b.setRightMargin(para_.rightTwips / 20.0 * k_);
        b.setTextIndent(para_.firstTwips / 20.0 * k_);
        b.setTopMargin(para_.beforeTwips / 20.0 * k_);
        b.setBottomMargin(para_.afterTwips / 20.0 * k_);
        cursor_.setBlockFormat(b);
    }

    void ControlWord(const std::string& text)
    {
        ++pos_;
        if (pos_ >= text.size())
            return;
        const char c = text[pos_];
        if (!std::isalpha(static_cast<unsigned char>(c)))
        {
            ++pos_;
            switch (c)
            {
            case '\\':
            case '{':
            case '}': bytes_.push_back(c); return;
            case '~': Flush(); unicode_ += QChar(0x00A0); return;
            case '_': Flush(); unicode_ += QChar(0x2011); return;
            case '-': return;
            case '*':
                // An optional destination: skipped unless known.
                if (!groupKinds_.empty())
                    groupKinds_.back() = Group::Skipped;
                return;
            case '\'':
            {
                if (pos_ + 2 <= text.size())
                {
                    const int v = std::stoi(text.substr(pos_, 2), nullptr, 16);
                    pos_ += 2;
                    if (skipChars_ > 0)
                        --skipChars_;
                    else
                        bytes_.push_back(static_cast<char>(v));
                }
                return;
            }
            case '\r':
            case '\n': Flush(); NewParagraph(); return;
            default: return;
            }
        }
        size_t start = pos_;
        while (pos_ < text.size() && std::isalpha(static_cast<unsigned char>(text[pos_])))
            ++pos_;
        const std::string word = text.substr(start, pos_ - start);
        bool hasValue = false;
        int value = 0;
        size_t digits = pos_;
        if (pos_ < text.size() && (text[pos_] == '-' || std::isdigit(static_cast<unsigned char>(text[pos_]))))
        {
            ++pos_;
            while (pos_ < text.size() && std::isdigit(static_cast<unsigned char>(text[pos_])))
                ++pos_;
            value = std::stoi(text.substr(digits, pos_ - digits));
            hasValue = true;
        }
        if (pos_ < text.size() && text[pos_] == ' ')
            ++pos_;
        Word(word, hasValue, value);
    }

    // A paragraph mark starts the next paragraph once something follows it: the document's
    // last mark ends it without an empty paragraph after.
    void NewParagraph()
    {
        if (Current() != Group::Normal || state_.skip)
            return;
        Materialize();
        pendingParagraph_ = true;
    }

    void Materialize()
    {
        if (!pendingParagraph_)
            return;
        pendingParagraph_ = false;
        cursor_.insertBlock();
        ApplyBlock();
    }

    void ParagraphChanged()
    {
        if (!pendingParagraph_)
            ApplyBlock();
    }

    void Word(const std::string& w, bool hasValue, int value)
    {
        const bool on = !hasValue || value != 0;
        Flush();
        if (w == "fonttbl" || w == "colortbl")
        {
            Flush();
            if (!groupKinds_.empty())
                groupKinds_.back() = w == "fonttbl" ? Group::FontTable : Group::ColorTable;
            return;
        }
        if (w == "stylesheet" || w == "info" || w == "pict" || w == "header" || w == "footer" || w == "headerl" ||
            w == "headerr" || w == "footerl" || w == "footerr" || w == "fldinst" || w == "object" || w == "themedata" ||
            w == "colorschememapping" || w == "latentstyles" || w == "listtable" || w == "listoverridetable" ||
            w == "rsidtbl" || w == "generator" || w == "xmlnstbl" || w == "mmathPr" || w == "datastore")
        {
            if (!groupKinds_.empty())
                groupKinds_.back() = Group::Skipped;
            return;
        }
        if (Current() == Group::FontTable)
        {
            if (w == "f")
            {
                if (fontIndex_ >= 0 && !fontName_.empty())
                    fonts_[fontIndex_] = Trimmed(fontName_);
                fontIndex_ = value;
                fontName_.clear();
            }
            return;
        }
        if (Current() == Group::ColorTable)
        {
            haveColor_ = true;
            if (w == "red")
                r_ = value;
            else if (w == "green")
                g_ = value;
            else if (w == "blue")
                b_ = value;
            return;
        }
        if (w == "ansicpg" && hasValue)
        {
            codec_ = QTextCodec::codecForName(("Windows-" + std::to_string(value)).c_str());
            if (!codec_)
                codec_ = QTextCodec::codecForName("Windows-1252");
            return;
        }
        if (w == "u" && hasValue)
        {
            Flush();
            unicode_ += QChar(static_cast<char16_t>(value < 0 ? value + 65536 : value));
            skipChars_ = state_.unicodeSkip;
            return;
        }
        Flush();
        if (w == "par" || w == "sect")
            NewParagraph();
        else if (w == "line")
        {
            if (!state_.skip && Current() == Group::Normal)
            {
                Materialize();
                cursor_.insertText(QString(QChar(0x2028)), Format());
            }
        }
        else if (w == "tab")
            unicode_ += QLatin1Char('\t');
        else if (w == "emdash")
            unicode_ += QChar(0x2014);
        else if (w == "endash")
            unicode_ += QChar(0x2013);
        else if (w == "bullet")
            unicode_ += QChar(0x2022);
        else if (w == "lquote")
            unicode_ += QChar(0x2018);
        else if (w == "rquote")
            unicode_ += QChar(0x2019);
        else if (w == "ldblquote")
            unicode_ += QChar(0x201C);
        else if (w == "rdblquote")
            unicode_ += QChar(0x201D);
        else if (w == "b")
            state_.bold = on;
        else if (w == "i")
            state_.italic = on;
        else if (w == "ul")
            state_.underline = on;
        else if (w == "ulnone")
            state_.underline = false;
        else if (w == "strike")
            state_.strike = on;
        else if (w == "fs" && hasValue)
            state_.halfPoints = std::max(2, value);
        else if (w == "cf")
            state_.color = value;
        else if (w == "highlight" || w == "cb")
            state_.back = value;
        else if (w == "f")
            state_.font = value;
        else if (w == "uc")
            state_.unicodeSkip = value;
        else if (w == "plain")
        {
            const int skip = state_.unicodeSkip;
            const bool hidden = state_.skip;
            state_ = CharState{};
            state_.unicodeSkip = skip;
            state_.skip = hidden;
        }
        else if (w == "v")
            state_.skip = on;
        else if (w == "pard")
        {
            para_ = ParaState{};
            ParagraphChanged();
        }
        else if (w == "ql" || w == "qr" || w == "qc" || w == "qj")
        {
            para_.align = w == "qr" ? Qt::AlignRight : w == "qc" ? Qt::AlignHCenter : w == "qj" ? Qt::AlignJustify : Qt::AlignLeft;
            ParagraphChanged();
        }
        else if (w == "li")
        {
            para_.leftTwips = value;
            ParagraphChanged();
        }
        else if (w == "ri")
        {
            para_.rightTwips = value;
            ParagraphChanged();
        }
        else if (w == "fi")
        {
            para_.firstTwips = value;
            ParagraphChanged();
        }
        else if (w == "sb")
        {
            para_.beforeTwips = value;
            ParagraphChanged();
        }
        else if (w == "sa")
        {
            para_.afterTwips = value;
            ParagraphChanged();
        }
    }

    QTextCursor& cursor_;
    double k_;
    size_t pos_ = 0;
    std::vector<char> bytes_;
    QString unicode_;
    int skipChars_ = 0;
    CharState state_;
    ParaState para_;
    std::vector<CharState> stack_;
    std::vector<Group> groupKinds_;
    std::map<int, std::string> fonts_;
    int fontIndex_ = -1;
    std::string fontName_;
    std::vector<QColor> colors_;
    int r_ = 0, g_ = 0, b_ = 0;
    bool haveColor_ = false;
    bool firstBlock_ = true;
    bool pendingParagraph_ = false;
    QTextCodec* codec_ = nullptr;
};

std::string Escaped(const QString& text)
{
    std::string out;
    for (QChar ch : text)
    {
        const char16_t u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}')
        {
            out += '\\';
            out += static_cast<char>(u);
        }
        else if (u == '\t')
            out += "\\tab ";
        else if (u == 0x2028)
            out += "\\line ";
        else if (u < 0x80)
            out += static_cast<char>(u);
        else
            out += "\\u" + std::to_string(static_cast<int16_t>(u)) + "?";
    }
    return out;
}
} // namespace rtf_impl

bool InsertRtf(QTextCursor& cursor, const std::string& rtf, double pointToPixel)
{
    rtf_impl::Reader reader(cursor, pointToPixel);
    return reader.Run(rtf);
}

std::string DocumentToRtf(const QTextDocument& doc, const QTextCursor* selection, double pixelToPoint)
{
    const int from = selection && selection->hasSelection() ? selection->selectionStart() : 0;
    const int to = selection && selection->hasSelection() ? selection->selectionEnd() : doc.characterCount();
    std::vector<std::string> fonts;
    std::vector<QColor> colors;
    auto fontIndex = [&](const QString& family) {
        const std::string name = family.isEmpty() ? std::string("Arial") : family.toStdString();
        for (size_t i = 0; i < fonts.size(); ++i)
            if (fonts[i] == name)
                return static_cast<int>(i);
        fonts.push_back(name);
        return static_cast<int>(fonts.size()) - 1;
    };
    auto colorIndex = [&](const QColor& c) {
        for (size_t i = 0; i < colors.size(); ++i)
            if (colors[i] == c)
                return static_cast<int>(i) + 1;
        colors.push_back(c);
        return static_cast<int>(colors.size());
    };
    std::string body;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
    {
        if (block.position() + block.length() <= from || block.position() >= to)
            continue;
        const QTextBlockFormat bf = block.blockFormat();
        body += "\\pard";
        if (bf.alignment() & Qt::AlignHCenter)
            body += "\\qc";
        else if (bf.alignment() & Qt::AlignRight)
            body += "\\qr";
        else if (bf.alignment() & Qt::AlignJustify)
            body += "\\qj";
        if (bf.leftMargin() > 0)
            body += "\\li" + std::to_string(static_cast<int>(bf.leftMargin() * pixelToPoint * 20));
        if (bf.rightMargin() > 0)
            body += "\\ri" + std::to_string(static_cast<int>(bf.rightMargin() * pixelToPoint * 20));
        if (bf.textIndent() != 0)
            body += "\\fi" + std::to_string(static_cast<int>(bf.textIndent() * pixelToPoint * 20));
        body += ' ';
        for (auto it = block.begin(); !it.atEnd(); ++it)
        {
            const QTextFragment f = it.fragment();
            if (!f.isValid())
                continue;
            const int a = std::max(from, f.position()), b = std::min(to, f.position() + f.length());
            if (a >= b)
                continue;
            const QTextCharFormat cf = f.charFormat();
            body += "{\\f" + std::to_string(fontIndex(cf.fontFamily()));
            const double points = cf.fontPointSize() > 0 ? cf.fontPointSize() : (cf.font().pixelSize() > 0 ? cf.font().pixelSize() * pixelToPoint : 10);
            body += "\\fs" + std::to_string(static_cast<int>(points * 2 + 0.5));
            if (cf.fontWeight() >= QFont::Bold)
                body += "\\b";
            if (cf.fontItalic())
                body += "\\i";
            if (cf.fontUnderline())
                body += "\\ul";
            if (cf.fontStrikeOut())
                body += "\\strike";
            if (cf.hasProperty(QTextFormat::ForegroundBrush))
                body += "\\cf" + std::to_string(colorIndex(cf.foreground().color()));
            body += ' ' + rtf_impl::Escaped(f.text().mid(a - f.position(), b - a)) + "}";
        }
        if (block.next().isValid() && block.position() + block.length() < to)
            body += "\\par\r\n";
    }
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
    for (size_t i = 0; i < fonts.size(); ++i)
        out += "{\\f" + std::to_string(i) + " " + fonts[i] + ";}";
    if (fonts.empty())
        out += "{\\f0 Arial;}";
    out += "}\r\n{\\colortbl ;";
    for (const QColor& c : colors)
        out += "\\red" + std::to_string(c.red()) + "\\green" + std::to_string(c.green()) + "\\blue" + std::to_string(c.blue()) + ";";
    out += "}\r\n" + body + "}\r\n";
    return out;
}
} // namespace halmora::controls::detail
