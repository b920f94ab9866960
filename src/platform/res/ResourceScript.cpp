#include "platform/res/ResourceScript.h"

#include "platform/res/ResourceDir.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

namespace halmora::res
{
namespace
{
std::string Upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

struct NameRegistry
{
    std::mutex m;
    std::unordered_map<std::string, DWORD> values;
    std::vector<std::string> conflicts;
    uint64_t generation = 0;
};

NameRegistry& Names()
{
    static auto* registry = new NameRegistry;
    return *registry;
}

enum class Tok
{
    End,
    Number,
    Ident,
    String,
    Punct,
};

struct Token
{
    Tok kind = Tok::End;
    std::string text; // identifier (as written), string contents, or the punctuation
    int64_t number = 0;
    int line = 0;
};

// Splits a script into tokens; #define lines become three tokens "#define", name, value.
std::vector<Token> Tokenize(std::string_view s, std::vector<std::string>& errors, const std::string& origin)
{
    std::vector<Token> out;
    int line = 1;
    bool lineStart = true;
    for (size_t i = 0; i < s.size();)
    {
        const char c = s[i];
        if (c == '\n')
        {
            ++line;
            ++i;
            lineStart = true;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c)))
        {
            ++i;
            continue;
        }
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '/')
        {
            while (i < s.size() && s[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '*')
        {
            const size_t end = s.find("*/", i + 2);
            for (size_t k = i; k < std::min(end, s.size()); ++k)
                line += s[k] == '\n';
            i = end == std::string_view::npos ? s.size() : end + 2;
            continue;
        }
        if (c == '#' && lineStart)
        {
            size_t j = i + 1;
            while (j < s.size() && std::isalpha(static_cast<unsigned char>(s[j])))
                ++j;
            out.push_back(Token{Tok::Ident, std::string(s.substr(i, j - i)), 0, line});
            i = j;
            lineStart = false;
            continue;
        }
        lineStart = false;
        if (c == '"')
        {
            std::string text;
            size_t j = i + 1;
            bool closed = false;
            while (j < s.size())
            {
                if (s[j] == '"')
                {
                    if (j + 1 < s.size() && s[j + 1] == '"')
                    {
                        text += '"';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                if (s[j] == '\n')
                    break;
                if (s[j] == '\\' && j + 1 < s.size())
                {
                    const char e = s[j + 1];
                    text += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e == '\\' ? '\\' : e == '"' ? '"' : e;
                    if (e != 'n' && e != 'r' && e != 't' && e != '\\' && e != '"')
                        text.insert(text.end() - 1, '\\');
                    j += 2;
                    continue;
                }
                text += s[j++];
            }
            if (!closed)
                errors.push_back(origin + ":" + std::to_string(line) + ": unterminated text");
            out.push_back(Token{Tok::String, std::move(text), 0, line});
            i = j;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c)))
        {
            char* end = nullptr;
            const std::string rest(s.substr(i, std::min<size_t>(32, s.size() - i)));
            const unsigned long long v = std::strtoull(rest.c_str(), &end, 0);
            size_t used = static_cast<size_t>(end - rest.c_str());
            while (i + used < s.size() && (s[i + used] == 'L' || s[i + used] == 'l' || s[i + used] == 'U' || s[i + used] == 'u'))
                ++used;
            out.push_back(Token{Tok::Number, std::string(s.substr(i, used)), static_cast<int64_t>(v), line});
            i += used;
            continue;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_')
        {
            size_t j = i;
            while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_'))
                ++j;
            out.push_back(Token{Tok::Ident, std::string(s.substr(i, j - i)), 0, line});
            i = j;
            continue;
        }
        out.push_back(Token{Tok::Punct, std::string(1, c), 0, line});
        ++i;
    }
    out.push_back(Token{Tok::End, "", 0, line});
    return out;
}

struct ParseError
{
    std::string message;
};
} // namespace

ResourceName ResourceName::From(LPCSTR nameOrId)
{
    ResourceName n;
    const auto value = reinterpret_cast<uintptr_t>(nameOrId);
    if (value < 0x10000)
    {
        n.id = static_cast<UINT>(value);
        return n;
    }
    std::string text = nameOrId;
    if (text.size() > 1 && text[0] == '#' && std::all_of(text.begin() + 1, text.end(), ::isdigit))
    {
        n.id = static_cast<UINT>(std::strtoul(text.c_str() + 1, nullptr, 10));
        return n;
    }
    n.text = Upper(text);
    return n;
}

std::string ResourceName::ToString() const { return text.empty() ? std::to_string(id) : text; }

void AddSymbolNames(const SymbolName* names, size_t count)
{
    NameRegistry& r = Names();
    std::lock_guard lock(r.m);
    bool added = false;
    for (size_t i = 0; i < count; ++i)
    {
        const std::string key = Upper(names[i].name);
        auto [it, inserted] = r.values.emplace(key, names[i].value);
        if (!inserted && it->second != names[i].value)
            r.conflicts.push_back(key + " is registered with two values");
        added = added || inserted;
    }
    if (added)
        ++r.generation;
}

// Reads the token stream of one script into a ResourceScripts.
class ScriptParser
{
public:
    ScriptParser(ResourceScripts& out, std::vector<Token> tokens, std::string origin, bool definesOnly)
        : out_(out), t_(std::move(tokens)), origin_(std::move(origin)), definesOnly_(definesOnly)
    {
    }

    void Run()
    {
        while (Peek().kind != Tok::End)
        {
            const size_t start = pos_;
            if (definesOnly_ && !(Peek().kind == Tok::Ident && Peek().text == "#define"))
            {
                // The first pass only gathers ids; resources are read in the second.
                pos_ = start + 1;
                while (Peek().kind != Tok::End && !(Peek().kind == Tok::Ident && Peek().text == "#define"))
                    Next();
                continue;
            }
            try
            {
                Statement();
            }
            catch (const ParseError& e)
            {
                if (definesOnly_)
                {
                    pos_ = std::max(pos_, start + 1);
                    continue; // reported by the second pass
                }
                out_.errors_.push_back(origin_ + ":" + std::to_string(t_[std::min(pos_, t_.size() - 1)].line) + ": " +
                                       e.message);
                SkipResource(start);
            }
        }
    }

private:
    const Token& Peek(size_t ahead = 0) const { return t_[std::min(pos_ + ahead, t_.size() - 1)]; }
    const Token& Next()
    {
        const Token& tok = t_[std::min(pos_, t_.size() - 1)];
        if (pos_ < t_.size() - 1)
            ++pos_;
        return tok;
    }
    bool IsWord(const Token& tok, const char* word) const { return tok.kind == Tok::Ident && Upper(tok.text) == word; }
    bool IsPunct(const Token& tok, char c) const { return tok.kind == Tok::Punct && tok.text[0] == c; }
    [[noreturn]] void Fail(const std::string& message) const { throw ParseError{message}; }
    void Expect(char c)
    {
        if (!IsPunct(Next(), c))
            Fail(std::string("expected '") + c + "'");
    }
    void ExpectWord(const char* word)
    {
        if (!IsWord(Next(), word))
            Fail(std::string("expected ") + word);
    }
    bool Accept(char c)
    {
        if (!IsPunct(Peek(), c))
            return false;
        Next();
        return true;
    }
    std::string String()
    {
        const Token& tok = Next();
        if (tok.kind != Tok::String)
            Fail("expected a text in double quotes");
        return tok.text;
    }

    // After an error: on to the END that closes the resource the statement began.
    void SkipResource(size_t start)
    {
        pos_ = std::max(pos_, start + 1);
        int depth = 0;
        bool opened = false;
        for (size_t i = start; i < t_.size() - 1; ++i)
        {
            if (IsWord(t_[i], "BEGIN"))
            {
                ++depth;
                opened = true;
            }
            else if (IsWord(t_[i], "END") && --depth <= 0 && opened)
            {
                pos_ = std::max(pos_, i + 1);
                return;
            }
        }
        pos_ = t_.size() - 1;
    }

    std::optional<int64_t> Value(const std::string& name) const
    {
        const std::string key = Upper(name);
        if (key == "IDC_STATIC")
            return -1;
        if (auto it = out_.defines_.find(key); it != out_.defines_.end())
            return it->second;
        NameRegistry& r = Names();
        std::lock_guard lock(r.m);
        if (auto it = r.values.find(key); it != r.values.end())
            return it->second;
        return std::nullopt;
    }

    int64_t Primary()
    {
        const Token& tok = Next();
        if (IsPunct(tok, '-'))
            return -Primary();
        if (IsPunct(tok, '~'))
            return ~Primary();
        if (IsPunct(tok, '('))
        {
            const int64_t v = Expression();
            Expect(')');
            return v;
        }
        if (tok.kind == Tok::Number)
            return tok.number;
        if (tok.kind == Tok::Ident)
        {
            if (auto v = Value(tok.text))
                return *v;
            Fail("unknown name " + tok.text);
        }
        Fail("expected a number or a name");
    }

    // a | b | NOT c ... : the bits of the NOT terms are collected apart, to be cleared.
    int64_t Expression(int64_t* cleared = nullptr)
    {
        int64_t value = 0;
        for (bool first = true;; first = false)
        {
            if (!first && !Accept('|') && !Accept('+'))
                break;
            if (IsWord(Peek(), "NOT"))
            {
                Next();
                const int64_t bits = Primary();
                if (cleared)
                    *cleared |= bits;
                value &= ~bits;
                continue;
            }
            value |= Primary();
        }
        return value;
    }

    short Coordinate()
    {
        const int64_t v = Expression();
        if (v < -32768 || v > 32767)
            Fail("coordinate out of range");
        return static_cast<short>(v);
    }

    ResourceName NameOf(const Token& tok)
    {
        ResourceName n;
        if (tok.kind == Tok::Number)
            n.id = static_cast<UINT>(tok.number);
        else if (auto v = Value(tok.text))
            n.id = static_cast<UINT>(*v);
        else
            n.text = Upper(tok.text);
        return n;
    }

    void Statement()
    {
        const Token& first = Peek();
        if (first.kind == Tok::Ident && first.text == "#define")
        {
            Next();
            const Token& name = Next();
            if (name.kind != Tok::Ident)
                Fail("expected a name after #define");
            const int line = name.line;
            const std::string key = Upper(name.text);
            const int64_t value = Expression();
            if (auto it = out_.defineOrigins_.find(key); it != out_.defineOrigins_.end())
            {
                if (out_.defines_[key] != static_cast<DWORD>(value) && !definesOnly_)
                    out_.errors_.push_back(origin_ + ":" + std::to_string(line) + ": " + name.text +
                                           " is already defined at " + it->second);
                return;
            }
            out_.defines_[key] = static_cast<DWORD>(value);
            out_.defineOrigins_[key] = origin_ + ":" + std::to_string(line);
            return;
        }
        if (first.kind != Tok::Number && first.kind != Tok::Ident)
            Fail("expected a resource name");
        const Token nameTok = Next();
        const ResourceName name = NameOf(nameTok);
        const Token& type = Next();
        if (IsWord(type, "DIALOGEX") || IsWord(type, "DIALOG"))
            Dialog(name, nameTok.line);
        else if (IsWord(type, "MENU") || IsWord(type, "MENUEX"))
            Menu(name);
        else if (IsWord(type, "ACCELERATORS"))
            Accelerators(name);
        else
            Fail("unknown resource type " + type.text);
    }

    template <class T> bool Duplicate(const std::vector<T>& list, const ResourceName& name, const char* kind)
    {
        for (const T& r : list)
            if (r.name == name)
            {
                out_.errors_.push_back(origin_ + ": " + kind + " " + name.ToString() + " is defined twice");
                return true;
            }
        return false;
    }

    void Dialog(const ResourceName& name, int line)
    {
        DialogTemplate d;
        d.name = name;
        d.origin = origin_ + ":" + std::to_string(line);
        d.x = Coordinate();
        Expect(',');
        d.y = Coordinate();
        Expect(',');
        d.cx = Coordinate();
        Expect(',');
        d.cy = Coordinate();
        if (Accept(','))
            d.helpId = static_cast<DWORD>(Expression());
        d.style = 0x80880000u; // WS_POPUP | WS_BORDER | WS_SYSMENU, the resource compiler's default
        for (;;)
        {
            const Token& tok = Peek();
            if (IsWord(tok, "BEGIN") || IsPunct(tok, '{'))
                break;
            Next();
            if (IsWord(tok, "STYLE"))
                d.style = static_cast<DWORD>(Expression());
            else if (IsWord(tok, "EXSTYLE"))
                d.exStyle = static_cast<DWORD>(Expression());
            else if (IsWord(tok, "CAPTION"))
                d.caption = String();
            else if (IsWord(tok, "CLASS"))
                d.className = String();
            else if (IsWord(tok, "MENU"))
            {
                const Token& m = Next();
                d.menu = m.kind == Tok::String ? m.text : (m.kind == Tok::Number ? std::to_string(m.number) : m.text);
            }
            else if (IsWord(tok, "FONT"))
            {
                d.hasFont = true;
                d.pointSize = static_cast<WORD>(Expression());
                Expect(',');
                d.face = String();
                if (Accept(','))
                {
                    d.weight = static_cast<WORD>(Expression());
                    if (Accept(','))
                    {
                        d.italic = Expression() != 0;
                        if (Accept(','))
                            d.charset = static_cast<BYTE>(Expression());
                    }
                }
            }
            else
                Fail("unknown dialog statement " + tok.text);
        }
        Next(); // BEGIN
        for (;;)
        {
            const Token& tok = Next();
            if (IsWord(tok, "END") || IsPunct(tok, '}'))
                break;
            if (!IsWord(tok, "CONTROL"))
                Fail("expected CONTROL or END");
            d.items.push_back(Control());
        }
        if (!Duplicate(out_.dialogs_, name, "dialog"))
            out_.dialogs_.push_back(std::move(d));
    }

    DialogItemTemplate Control()
    {
        DialogItemTemplate item;
        const Token& text = Next();
        if (text.kind == Tok::String)
            item.text = text.text;
        else if (text.kind == Tok::Number)
            item.textId = static_cast<UINT>(text.number);
        else if (text.kind == Tok::Ident && Value(text.text))
            item.textId = static_cast<UINT>(*Value(text.text));
        else
            Fail("expected the control's text");
        Expect(',');
        item.id = static_cast<int>(Expression());
        Expect(',');
        const Token& cls = Next();
        if (cls.kind != Tok::String && cls.kind != Tok::Ident)
            Fail("expected the control's class");
        item.className = cls.text;
        Expect(',');
        int64_t cleared = 0;
        const int64_t style = Expression(&cleared);
        item.style = static_cast<DWORD>((style | 0x50000000) & ~cleared); // WS_CHILD | WS_VISIBLE by default
        Expect(',');
        item.x = Coordinate();
        Expect(',');
        item.y = Coordinate();
        Expect(',');
        item.cx = Coordinate();
        Expect(',');
        item.cy = Coordinate();
        if (Accept(','))
        {
            item.exStyle = static_cast<DWORD>(Expression());
            if (Accept(','))
                item.helpId = static_cast<DWORD>(Expression());
        }
        return item;
    }

    void MenuItems(std::vector<MenuItemTemplate>& items)
    {
        const Token& open = Next();
        if (!IsWord(open, "BEGIN") && !IsPunct(open, '{'))
            Fail("expected BEGIN");
        for (;;)
        {
            const Token& tok = Next();
            if (IsWord(tok, "END") || IsPunct(tok, '}'))
                return;
            MenuItemTemplate item;
            if (IsWord(tok, "MENUITEM"))
            {
                if (IsWord(Peek(), "SEPARATOR"))
                {
                    Next();
                    item.separator = true;
                    items.push_back(std::move(item));
                    continue;
                }
                item.text = String();
                Expect(',');
                item.id = static_cast<UINT>(Expression());
            }
            else if (IsWord(tok, "POPUP"))
            {
                item.popup = true;
                item.text = String();
            }
            else
                Fail("expected MENUITEM, POPUP or END");
            while (Accept(','))
                MenuOption(item);
            while (Peek().kind == Tok::Ident && !IsWord(Peek(), "MENUITEM") && !IsWord(Peek(), "POPUP") &&
                   !IsWord(Peek(), "BEGIN") && !IsWord(Peek(), "END"))
                MenuOption(item);
            if (item.popup)
                MenuItems(item.children);
            items.push_back(std::move(item));
        }
    }

    void MenuOption(MenuItemTemplate& item)
    {
        const std::string option = Upper(Next().text);
        if (option == "CHECKED")
            item.checked = true;
        else if (option == "GRAYED")
            item.grayed = true;
        else if (option == "INACTIVE")
            item.inactive = true;
        else if (option == "MENUBREAK")
            item.menuBreak = true;
        else if (option == "MENUBARBREAK")
            item.menuBarBreak = true;
        else if (option == "HELP")
            item.help = true;
        else
            Fail("unknown menu option " + option);
    }

    void Menu(const ResourceName& name)
    {
        MenuTemplate m;
        m.name = name;
        MenuItems(m.items);
        if (!Duplicate(out_.menus_, name, "menu"))
            out_.menus_.push_back(std::move(m));
    }

    void Accelerators(const ResourceName& name)
    {
        AcceleratorTemplate a;
        a.name = name;
        const Token& open = Next();
        if (!IsWord(open, "BEGIN") && !IsPunct(open, '{'))
            Fail("expected BEGIN");
        for (;;)
        {
            if (IsWord(Peek(), "END") || IsPunct(Peek(), '}'))
            {
                Next();
                break;
            }
            AcceleratorTemplateEntry e;
            bool caretControl = false;
            const bool character = Peek().kind == Tok::String;
            if (character)
            {
                const std::string key = String();
                if (key.size() == 2 && key[0] == '^')
                {
                    e.key = static_cast<WORD>(std::toupper(static_cast<unsigned char>(key[1])) - '@');
                    caretControl = true;
                }
                else if (key.size() == 1)
                    e.key = static_cast<BYTE>(key[0]);
                else
                    Fail("an accelerator key is one character or ^ and a letter");
            }
            else
                e.key = static_cast<WORD>(Expression());
            Expect(',');
            e.command = static_cast<WORD>(Expression());
            while (Accept(','))
            {
                const std::string option = Upper(Next().text);
                if (option == "VIRTKEY")
                    e.virtKey = true;
                else if (option == "ASCII")
                    e.virtKey = false;
                else if (option == "SHIFT")
                    e.shift = true;
                else if (option == "CONTROL")
                    e.control = true;
                else if (option == "ALT")
                    e.alt = true;
                else if (option == "NOINVERT")
                    e.noInvert = true;
                else
                    Fail("unknown accelerator option " + option);
            }
            if (caretControl && e.virtKey)
                Fail("\"^x\" keys are characters, not VIRTKEY");
            if (character && e.virtKey && e.key >= 'a' && e.key <= 'z')
                e.key = static_cast<WORD>(e.key - 'a' + 'A'); // virtual keys of letters are upper case
            a.entries.push_back(e);
        }
        if (!Duplicate(out_.accelerators_, name, "accelerator table"))
            out_.accelerators_.push_back(std::move(a));
    }

    ResourceScripts& out_;
    std::vector<Token> t_;
    size_t pos_ = 0;
    std::string origin_;
    bool definesOnly_;
};

void ResourceScripts::LoadText(std::string_view text, const std::string& origin)
{
    LoadTexts({{std::string(text), origin}});
}

void ResourceScripts::LoadTexts(const std::vector<std::pair<std::string, std::string>>& files)
{
    std::vector<std::vector<Token>> tokens;
    for (const auto& [text, origin] : files)
        tokens.push_back(Tokenize(text, errors_, origin));
    for (size_t i = 0; i < files.size(); ++i)
        ScriptParser(*this, tokens[i], files[i].second, true).Run();
    for (size_t i = 0; i < files.size(); ++i)
        ScriptParser(*this, std::move(tokens[i]), files[i].second, false).Run();
}

bool ResourceScripts::LoadFolder(const std::string& folder, const std::string& extension)
{
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        return true;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == extension)
            files.push_back(entry.path());
    if (ec)
    {
        errors_.push_back(folder + ": " + ec.message());
        return false;
    }
    std::sort(files.begin(), files.end());
    std::vector<std::pair<std::string, std::string>> texts;
    for (const auto& f : files)
    {
        std::ifstream in(f, std::ios::binary);
        std::stringstream buf;
        buf << in.rdbuf();
        texts.emplace_back(buf.str(), f.filename().string());
    }
    LoadTexts(texts);
    return true;
}

// A name #define'd by the scripts stands for its number.
ResourceName ResourceScripts::Resolved(const ResourceName& name) const
{
    if (name.text.empty())
        return name;
    auto it = defines_.find(name.text);
    if (it == defines_.end())
        return name;
    ResourceName byId;
    byId.id = static_cast<UINT>(it->second);
    return byId;
}

const DialogTemplate* ResourceScripts::FindDialog(const ResourceName& name) const
{
    const ResourceName byId = Resolved(name);
    for (const DialogTemplate& d : dialogs_)
        if (d.name == name || d.name == byId)
            return &d;
    return nullptr;
}

const MenuTemplate* ResourceScripts::FindMenu(const ResourceName& name) const
{
    const ResourceName byId = Resolved(name);
    for (const MenuTemplate& m : menus_)
        if (m.name == name || m.name == byId)
            return &m;
    return nullptr;
}

const AcceleratorTemplate* ResourceScripts::FindAccelerators(const ResourceName& name) const
{
    const ResourceName byId = Resolved(name);
    for (const AcceleratorTemplate& a : accelerators_)
        if (a.name == name || a.name == byId)
            return &a;
    return nullptr;
}

std::optional<DWORD> ResourceScripts::Symbol(std::string_view name) const
{
    auto it = defines_.find(Upper(name));
    if (it == defines_.end())
        return std::nullopt;
    return it->second;
}

const ResourceScripts& ProgramResources()
{
    static std::mutex m;
    static std::deque<std::unique_ptr<ResourceScripts>> versions; // earlier reads stay valid
    static uint64_t readAt = ~uint64_t{0};
    std::lock_guard lock(m);
    uint64_t generation;
    std::vector<std::string> conflicts;
    {
        NameRegistry& r = Names();
        std::lock_guard names(r.m);
        generation = r.generation;
        conflicts = r.conflicts;
    }
    if (versions.empty() || generation != readAt)
    {
        auto scripts = std::make_unique<ResourceScripts>();
        // One read over both folders, so that ids #define'd in any script serve every script.
        const std::string root = ResourceDir();
        std::vector<std::pair<std::string, std::string>> texts;
        for (const auto& [folder, extension] : {std::pair{"/dialogs", ".dlg"}, std::pair{"/menus", ".menu"}})
        {
            std::error_code ec;
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(root + folder, ec))
                if (entry.path().extension() == extension)
                    files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            for (const auto& f : files)
            {
                std::ifstream in(f, std::ios::binary);
                std::stringstream buf;
                buf << in.rdbuf();
                texts.emplace_back(buf.str(), f.filename().string());
            }
        }
        scripts->LoadTexts(texts);
        for (const std::string& c : conflicts)
            scripts->errors_.push_back(c);
        for (const std::string& e : scripts->errors())
            std::fprintf(stderr, "resources: %s\n", e.c_str());
        versions.push_back(std::move(scripts));
        readAt = generation;
    }
    return *versions.back();
}

std::optional<UINT> ResourceIdByName(const char* name)
{
    if (!name)
        return std::nullopt;
    if (auto v = ProgramResources().Symbol(name))
        return static_cast<UINT>(*v);
    return std::nullopt;
}
} // namespace halmora::res
