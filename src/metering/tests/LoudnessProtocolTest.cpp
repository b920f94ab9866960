#include "metering/LoudnessCorrection.h"
#include "metering/LoudnessProtocol.h"

#include "osal/ProgramPaths.h"

#include <gtest/gtest.h>
#include <tinyxml.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace halmora
{
namespace protocoltest
{
namespace fs = std::filesystem;

// The command's output; trimmed of line ends at its end unless raw.
std::string RunTool(const std::string& command, int* status = nullptr, bool raw = false)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buffer[4096];
    size_t n = 0;
    while (pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        out.append(buffer, n);
    const int rc = pipe ? pclose(pipe.release()) : -1;
    if (status)
        *status = rc;
    while (!raw && !out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A folder of its own per test; the program folder and the user's home point into it while
// a test asks for style sheets that are, or are not, installed.
class LoudnessProtocolTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() /
                ("halmora-protocol-" + std::to_string(::getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        SetLoudnessProtocolOptions(kLoudnessProtocolWithProgressions);
    }
    void TearDown() override
    {
        SetLoudnessProtocolOptions(0);
        osal::ResetProgramPathEnvironment();
        fs::remove_all(m_dir);
    }
    // Program folder = folder (with the shipped sheets copied in when wanted); HOME inside m_dir.
    void UseProgramFolder(const fs::path& folder, bool withSheets)
    {
        const fs::path home = m_dir / "home";
        fs::create_directories(home);
        fs::create_directories(folder);
        if (withSheets)
        {
            const fs::path shipped = fs::path(osal::ProgramFolder()) / "Visualization/XSLT";
            fs::create_directories(folder / "Visualization/XSLT");
            for (const char* name : {"bounce_protocol_txt.xsl", "bounce_protocol_html.xsl"})
                fs::copy_file(shipped / name, folder / "Visualization/XSLT" / name);
        }
        osal::ProgramPathEnvironment env;
        env.programFolder = folder.string() + "/";
        env.programFile = folder.string() + "/halmora";
        env.getenv = [home](const std::string& name, std::string& value) {
            if (name != "HOME")
                return false;
            value = home.string();
            return true;
        };
        osal::SetProgramPathEnvironment(env);
    }
    fs::path m_dir;
};

LoudnessResults Measured(float integrated, std::vector<LoudnessChannelResult> channels = {})
{
    LoudnessResults r;
    r.integrated = integrated;
    r.range = std::pow(10.0f, 7.5f / 20.0f);
    r.truePeakMax = std::pow(10.0f, -1.25f / 20.0f);
    r.momentaryMax = static_cast<float>(LufsToPower(-18.0));
    r.shortTermMax = static_cast<float>(LufsToPower(-20.0));
    r.sampleRate = 44100;
    r.channels = std::move(channels);
    return r;
}

// Two projects: the first with one stream (target -23, files 0 and 2, three channels, the third
// unnamed, a progression), the second with two streams (target 0, silence).
LoudnessProtocolList TwoProjects()
{
    LoudnessProtocolList list;
    LoudnessAnalyzerParas r128;
    r128.names = {"m", "EBU R128", "x"};
    AddProtocolProject(list, "/data/show/Mix.wav");
    LoudnessResults r = Measured(static_cast<float>(LufsToPower(-23.0)),
                                 {{0.5f, 0.25f, "L"}, {1.0f, 0.5f, "R & <C>"}, {0.0f, 0.0f, ""}});
    r.blocks = {{44100LL * 3661 + 22050, 0.0, 0.0, LufsToPower(-30.0), 0.0},
                {4410, LufsToPower(-25.0), 0.0, 0.0, 0.0}};
    LoudnessProtocol_Stream& s = AddProtocolStream(GetLastProtocolProject(list), r128, r);
    SetStreamFile(s, 0, "/data/show/Mix_ch001.wav", true);
    SetStreamFile(s, 2, "/data/show/Mix_ch003.wav", true);

    LoudnessAnalyzerParas plain;
    plain.names = {"m", "Plain", "x"};
    plain.luRef = 0.0f;
    AddProtocolProject(list, "");
    AddProtocolStream(GetLastProtocolProject(list), plain, Measured(0.0f));
    AddProtocolStream(GetLastProtocolProject(list), plain, Measured(static_cast<float>(LufsToPower(-16.04))));
    SetStreamFile(GetLastProtocolStream(GetLastProtocolProject(list)), 0, "/b/Take.flac", false);
    return list;
}

const TiXmlElement* Child(const TiXmlNode* e, const char* path)
{
    std::stringstream ss(path);
    std::string part;
    while (e && std::getline(ss, part, '/'))
        e = e->FirstChildElement(part.c_str());
    return e ? e->ToElement() : nullptr;
}

std::string Attr(const TiXmlElement* e, const char* name)
{
    const char* v = e ? e->Attribute(name) : nullptr;
    return v ? v : "(none)";
}

TEST_F(LoudnessProtocolTest, DocumentCarriesEveryValue)
{
    UseProgramFolder(m_dir / "program", false);
    TiXmlDocument doc;
    doc.Parse(PrintProtocolDocument(TwoProjects(), -1).c_str());
    ASSERT_FALSE(doc.Error()) << doc.ErrorDesc() << "\n" << PrintProtocolDocument(TwoProjects(), -1);
    const TiXmlElement* root = doc.RootElement();
    ASSERT_STREQ(root->Value(), "Protocol");
    EXPECT_STREQ(Child(root, "ProgramName")->GetText(), "Halmora");
    EXPECT_STREQ(Child(root, "ProgramVersion")->GetText(), "0.1.0.0 64 Bit");

    const TiXmlElement* first = Child(root, "File");
    EXPECT_STREQ(Child(first, "ProjectName")->GetText(), "Mix.wav");
    EXPECT_STREQ(Child(first, "ProjectPath")->GetText(), "/data/show/");
    const TiXmlElement* stream = Child(first, "Stream");
    EXPECT_EQ(Attr(stream, "number"), "0");

    // Files 0 and 2: three entries, the middle one empty; names with their folder.
    std::vector<std::string> names;
    for (const TiXmlElement* f = Child(stream, "FileName/File"); f; f = f->NextSiblingElement("File"))
        names.push_back(Attr(f, "number") + "=" + Attr(f, "FileName"));
    EXPECT_EQ(names, (std::vector<std::string>{"0=show\\Mix_ch001.wav", "1=", "2=show\\Mix_ch003.wav"}));

    const TiXmlElement* p = Child(stream, "Loudnessprotocol");
    EXPECT_STREQ(Child(p, "Parameters/Norm")->GetText(), "EBU R128");
    EXPECT_STREQ(Child(p, "Parameters/TargetLevel")->GetText(), "-23.0");
    const TiXmlElement* results = Child(p, "Results");
    struct Case
    {
        const char* element;
        const char* attribute;
        const char* expected;
    } cases[] = {{"I", "LUFS", "-23.0"},   {"I", "LU", "0.0"},       {"LRA", "LU", "7.5"},
                 {"TPmax", "dBTP", "-1.2"}, {"Mmax", "LUFS", "-18.0"}, {"Mmax", "LU", "5.0"},
                 {"Smax", "LUFS", "-20.0"}, {"Smax", "LU", "3.0"}};
    for (const Case& c : cases)
        EXPECT_EQ(Attr(Child(results, c.element), c.attribute), c.expected) << c.element << " " << c.attribute;

    // Channels: the unnamed third has no Name; the name is escaped and reads back.
    std::vector<std::string> tp;
    for (const TiXmlElement* c = Child(results, "TPmax/Channel"); c; c = c->NextSiblingElement("Channel"))
        tp.push_back(Attr(c, "Index") + "|" + Attr(c, "Name") + "|" + Attr(c, "dBTP"));
    EXPECT_EQ(tp, (std::vector<std::string>{"0|L|-6.0", "1|R & <C>|0.0", "2|(none)|-inf"}));
    const TiXmlElement* ppm = Child(stream, "PPMmax");
    EXPECT_EQ(Attr(ppm, "dB"), "-6.0");
    std::vector<std::string> pp;
    for (const TiXmlElement* c = Child(ppm, "Channel"); c; c = c->NextSiblingElement("Channel"))
        pp.push_back(Attr(c, "Index") + "|" + Attr(c, "Name") + "|" + Attr(c, "dB"));
    EXPECT_EQ(pp, (std::vector<std::string>{"0|L|-12.0", "1|R & <C>|-6.0", "2|(none)|-inf"}));

    // Progression: times from the results' rate; a zero power of either kind reads -inf.
    const TiXmlElement* d0 = Child(p, "History/Data");
    ASSERT_NE(d0, nullptr);
    EXPECT_EQ(Attr(d0, "Time"), "01:01:01:500");
    EXPECT_EQ(Attr(d0, "MomentaryLUFS"), "-inf");
    EXPECT_EQ(Attr(d0, "ShortTermLUFS"), "-30.0");
    const TiXmlElement* d1 = d0->NextSiblingElement("Data");
    EXPECT_EQ(Attr(d1, "Time"), "00:00:00:100");
    EXPECT_EQ(Attr(d1, "MomentaryLUFS"), "-25.0");
    EXPECT_EQ(Attr(d1, "ShortTermLUFS"), "-inf");

    // The second project: no project children, two streams, target 0 omits every LU, silence
    // gives -inf, no channels means no TPmax channels and no PPMmax.
    const TiXmlElement* second = first->NextSiblingElement("File");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->NextSiblingElement("File"), nullptr);
    EXPECT_EQ(Child(second, "ProjectName"), nullptr);
    const TiXmlElement* s0 = Child(second, "Stream");
    const TiXmlElement* s1 = s0->NextSiblingElement("Stream");
    ASSERT_NE(s1, nullptr);
    EXPECT_EQ(Attr(s1, "number"), "1");
    EXPECT_EQ(Attr(Child(s0, "Loudnessprotocol/Results/I"), "LUFS"), "-inf");
    EXPECT_EQ(Attr(Child(s1, "Loudnessprotocol/Results/I"), "LUFS"), "-16.0");
    for (const char* e : {"I", "Mmax", "Smax"})
        EXPECT_EQ(Attr(Child(s0, (std::string("Loudnessprotocol/Results/") + e).c_str()), "LU"), "(none)") << e;
    EXPECT_EQ(Attr(Child(s0, "Loudnessprotocol/Results/LRA"), "LU"), "7.5");
    EXPECT_EQ(Child(s0, "Loudnessprotocol/Results/TPmax/Channel"), nullptr);
    EXPECT_EQ(Child(s0, "PPMmax"), nullptr);
    EXPECT_EQ(Child(s0, "FileName/File"), nullptr);
    EXPECT_EQ(Attr(Child(s1, "FileName/File"), "FileName"), "Take.flac");
    EXPECT_NE(Child(s0, "Loudnessprotocol/History"), nullptr); // empty progression, option on

    // Silence with a nonzero target: both I attributes read -inf.
    LoudnessProtocolList silent;
    AddProtocolProject(silent, "x.wav");
    AddProtocolStream(silent.back(), LoudnessAnalyzerParas(), LoudnessResults());
    TiXmlDocument s;
    s.Parse(PrintProtocolDocument(silent, 0).c_str());
    const TiXmlElement* i = Child(s.RootElement(), "File/Stream/Loudnessprotocol/Results/I");
    EXPECT_EQ(Attr(i, "LUFS") + Attr(i, "LU"), "-inf-inf");

    // Without the progression option there is no History.
    SetLoudnessProtocolOptions(kLoudnessProtocolOnly);
    TiXmlDocument noHistory;
    noHistory.Parse(PrintProtocolDocument(TwoProjects(), 0).c_str());
    EXPECT_EQ(Child(noHistory.RootElement(), "File/Stream/Loudnessprotocol/History"), nullptr);
}

TEST_F(LoudnessProtocolTest, SavedFileIsReadByXmllintAndIndexSelectsProjects)
{
    UseProgramFolder(m_dir / "program", false);
    const LoudnessProtocolList list = TwoProjects();
    const std::string audio = (m_dir / "Mix.wav").string();
    EXPECT_EQ(MakeProtocolFilePath(audio), audio + ".xml");
    EXPECT_EQ(MakeProtocolFilePath("/a/NoExtension", "xml"), "/a/NoExtension.xml");

    ASSERT_TRUE(SaveLoudnessProtocol(list, audio, 1));
    const std::string text = ReadAll(audio + ".xml");
    // No style sheet installed: the declaration is directly followed by the root.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Protocol>\n    <ProgramName>", 0), 0u) << text;
    int status = -1;
    RunTool("xmllint --noout " + Quote(audio + ".xml") + " 2>&1", &status);
    EXPECT_EQ(status, 0);
    // Index 1 writes the second project alone.
    EXPECT_EQ(RunTool("xmllint --xpath 'count(/Protocol/File)' " + Quote(audio + ".xml")), "1");
    EXPECT_EQ(RunTool("xmllint --xpath 'count(/Protocol/File/Stream)' " + Quote(audio + ".xml")), "2");
    // -1 writes both; an index out of range the header alone.
    ASSERT_TRUE(SaveLoudnessProtocol(list, audio, -1));
    EXPECT_EQ(RunTool("xmllint --xpath 'count(/Protocol/File)' " + Quote(audio + ".xml")), "2");
    ASSERT_TRUE(SaveLoudnessProtocol(list, audio, 7));
    EXPECT_EQ(RunTool("xmllint --xpath 'count(/Protocol/*)' " + Quote(audio + ".xml")), "2");

    // A folder that does not exist: false, nothing thrown.
    EXPECT_FALSE(SaveLoudnessProtocol(list, (m_dir / "missing" / "a.wav").string(), -1));
}

TEST_F(LoudnessProtocolTest, StyleSheetInstructionAndTextMatchXsltproc)
{
    // A program folder whose name needs escaping inside the instruction.
    const fs::path program = m_dir / "pro \"g\" & <r>?";
    UseProgramFolder(program, true);
    const std::string html = GetProtocolStyleSheet(1);
    const std::string txt = GetProtocolStyleSheet(0);
    EXPECT_EQ(html, program.string() + "/Visualization/XSLT/bounce_protocol_html.xsl");
    EXPECT_EQ(txt, program.string() + "/Visualization/XSLT/bounce_protocol_txt.xsl");

    const LoudnessProtocolList list = TwoProjects();
    const std::string audio = (m_dir / "Mix.wav").string();
    ASSERT_TRUE(SaveLoudnessProtocol(list, audio, -1));
    const std::string file = audio + ".xml";
    int status = -1;
    RunTool("xmllint --noout " + Quote(file) + " 2>&1", &status);
    EXPECT_EQ(status, 0);
    // The instruction names the HTML sheet; xmllint reads the href back unescaped.
    const std::string text = ReadAll(file);
    EXPECT_NE(text.find("<?xml-stylesheet type=\"text/xsl\" href=\""), std::string::npos);
    EXPECT_NE(text.find("&quot;g&quot; &amp; &lt;r&gt;?"), std::string::npos) << text;

    // The text conversion is what xsltproc makes of the same document with the shipped sheet.
    std::string converted;
    ConvertLoudnessProtocolToText(list, &converted);
    const std::string expected = RunTool("xsltproc " + Quote(txt) + " " + Quote(file), nullptr, true);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(converted, expected);
    EXPECT_NE(converted.find("  I:     -23.0 LUFS (0.0 LU)\n"), std::string::npos) << converted;
    EXPECT_NE(converted.find("    Channel 1 (R & <C>): 0.0 dBTP\n"), std::string::npos) << converted;
    EXPECT_NE(converted.find("    01:01:01:500  -inf  -30.0\n"), std::string::npos) << converted;

    // The HTML sheet turns the same file into a page xmllint's HTML parser accepts.
    const std::string page = RunTool("xsltproc " + Quote(html) + " " + Quote(file));
    EXPECT_NE(page.find("<td class=\"n\">-23.0 LUFS (0.0 LU)"), std::string::npos) << page;
    RunTool("xsltproc " + Quote(html) + " " + Quote(file) + " | xmllint --html --noout - 2>&1", &status);
    EXPECT_EQ(status, 0);
}

TEST_F(LoudnessProtocolTest, ConversionFailuresAnswerWithTexts)
{
    UseProgramFolder(m_dir / "program", false);
    const LoudnessProtocolList list = TwoProjects();
    // No text sheet: the compact document itself.
    std::string text;
    ConvertLoudnessProtocolToText(list, &text);
    EXPECT_EQ(text, PrintProtocolDocument(list, -1));
    EXPECT_EQ(text.find('\n'), std::string::npos);

    const fs::path broken = m_dir / "broken.xsl";
    std::ofstream(broken) << "<xsl:stylesheet";
    TransformXmlWithXslt(&text, PrintProtocolDocument(list, -1), broken.string());
    EXPECT_EQ(text, "Error loading XML file : " + broken.string() + "\n");

    const fs::path sheet = m_dir / "t.xsl";
    std::ofstream(sheet) << "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                            "<xsl:output method=\"text\"/><xsl:template match=\"/\">n=<xsl:value-of "
                            "select=\"count(//Stream)\"/></xsl:template></xsl:stylesheet>";
    TransformXmlWithXslt(&text, "<Protocol><File", sheet.string());
    EXPECT_EQ(text, "Error loading XML : <Protocol><File\n");
    TransformXmlWithXslt(&text, PrintProtocolDocument(list, -1), sheet.string());
    EXPECT_EQ(text, "n=3");

    // A sheet that terminates the transformation fails without a text of its own.
    std::ofstream(sheet) << "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                            "<xsl:template match=\"/\"><xsl:message terminate=\"yes\">x</xsl:message>"
                            "</xsl:template></xsl:stylesheet>";
    TransformXmlWithXslt(&text, "<a/>", sheet.string());
    EXPECT_EQ(text, "Transforming XSL style sheet failed.");
}

TEST_F(LoudnessProtocolTest, ListOperationsAndDefaults)
{
    LoudnessProtocolList list = TwoProjects();
    EXPECT_EQ(GetProtocolParameters(list, 0, 0).names[1], "EBU R128");
    EXPECT_EQ(GetProtocolParameters(list, -1, -1).names[1], "Plain");
    EXPECT_FLOAT_EQ(GetProtocolResults(list, -1, 1).integrated, static_cast<float>(LufsToPower(-16.04)));
    // Out of range: default parameters and empty results.
    EXPECT_FLOAT_EQ(GetProtocolParameters(list, 5, 0).luRef, -23.0f);
    EXPECT_EQ(GetProtocolResults(list, 0, 3).integrated, 0.0f);
    LoudnessProtocolList empty;
    EXPECT_EQ(GetProtocolResults(empty, -1, -1).integrated, 0.0f);
    EXPECT_TRUE(GetLastProtocolProject(empty).streams.empty());

    // Appending copies every record (also a list onto itself).
    LoudnessProtocolList target;
    AddProtocolProject(target, "t.wav");
    EXPECT_TRUE(AppendProtocolProjects(target, list));
    EXPECT_TRUE(AppendProtocolProjects(target, target));
    ASSERT_EQ(target.size(), 6u);
    EXPECT_EQ(target[5].projectPath, "");
    EXPECT_EQ(target[1].streams[0].files, list[0].streams[0].files);
    EXPECT_TRUE(target[1].streams[0].nameWithFolder);
    EXPECT_EQ(target[1].streams[0].results.blocks.size(), 2u);
}

TEST_F(LoudnessProtocolTest, TextsThatXmlCannotCarryStayWellFormed)
{
    UseProgramFolder(m_dir / "program", false);
    LoudnessProtocolList list;
    AddProtocolProject(list, std::string("/x/bad\x01name\xff.wav"));
    LoudnessAnalyzerParas paras;
    paras.names = {"", std::string("N\x02orm \xc3\xa9\xed\xa0\x80"), ""};
    LoudnessResults r = Measured(1.0f, {{1.0f, 1.0f, std::string("\xc0\xaf\x1f")}});
    r.truePeakMax = std::nanf("");
    AddProtocolStream(list.back(), paras, r);
    const std::string audio = (m_dir / "odd.wav").string();
    ASSERT_TRUE(SaveLoudnessProtocol(list, audio, -1));
    int status = -1;
    const std::string out = RunTool("xmllint --noout " + Quote(audio + ".xml") + " 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(ReadAll(audio + ".xml").find("Norm \xc3\xa9?"), std::string::npos);
    EXPECT_NE(ReadAll(audio + ".xml").find("dBTP=\"-inf\""), std::string::npos);
}
TEST_F(LoudnessProtocolTest, MasterCorrectionGain)
{
    struct Case
    {
        double measured, target, gain;
    } cases[] = {{-20.0, -23.0, std::pow(10.0, -3.0 / 20.0)}, // about 0.708
                 {-26.0, -23.0, std::pow(10.0, 3.0 / 20.0)},
                 {-95.0, -23.0, 1.0}, // 72 LU under: left alone
                 {-10000, -23.0, 1.0}};
    for (const Case& c : cases)
        EXPECT_NEAR(MasterCorrectionGain(c.measured <= -9999 ? 0.0 : LufsToPower(c.measured), c.target), c.gain, 1e-5)
            << c.measured;
    EXPECT_FALSE(CorrectLoudnessWithMasterVolume(nullptr, nullptr, LufsToPower(-20.0), -23.0, 0.0));
    EXPECT_FALSE(CorrectProjectLoudnessFromProtocol(nullptr, TwoProjects()));
}
} // namespace protocoltest
} // namespace halmora
