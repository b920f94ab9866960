// Loudness protocols: the records of finished loudness measurements (per project or bounce, per
// measured stream), their XML document, the protocol file written beside the measured audio file
// and the text the results dialog shows (the document transformed by the shipped text style
// sheet). Main thread only.
#pragma once

#include "metering/LoudnessTypes.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TiXmlNode;

namespace halmora
{
class LoudnessProtocol_Base
{
public:
    // Appends the record's elements under parent.
    virtual void Write(TiXmlNode* parent) const = 0;

protected:
    ~LoudnessProtocol_Base() = default;
};

// One measured stream: the files that carry it (file number -> path), the analyser's parameters
// and results. nameWithFolder: a file's name is written as "<folder>\<name>".
class LoudnessProtocol_Stream final : public LoudnessProtocol_Base
{
public:
    std::map<int32_t, std::string> files;
    LoudnessAnalyzerParas parameters;
    LoudnessResults results;
    bool nameWithFolder = false;

    void Write(TiXmlNode* streamElement) const override;
};

// One measured project or bounce; projectPath may be empty.
class LoudnessProtocol_Project final : public LoudnessProtocol_Base
{
public:
    std::vector<LoudnessProtocol_Stream> streams;
    std::string projectPath;

    void Write(TiXmlNode* parent) const override;
    // Stream by index, -1 the last; out of range: a static default record.
    const LoudnessAnalyzerParas& GetParameters(int32_t stream) const;
    const LoudnessResults& GetResults(int32_t stream) const;
};

using LoudnessProtocolList = std::vector<LoudnessProtocol_Project>;

// The program-wide protocol option bits: a protocol with the momentary and short-term
// progressions, or without them. Either bit asks for the protocol file. Set by the loudness
// settings page; read when a protocol is written.
constexpr int32_t kLoudnessProtocolWithProgressions = 0x10000;
constexpr int32_t kLoudnessProtocolOnly = 0x20000;
int32_t GetLoudnessProtocolOptions();
void SetLoudnessProtocolOptions(int32_t bits);
bool LoudnessProtocolWanted();

int32_t AddProtocolProject(LoudnessProtocolList& list, const std::string& path);
bool AppendProtocolProjects(LoudnessProtocolList& target, const LoudnessProtocolList& source);
bool SetStreamFile(LoudnessProtocol_Stream& stream, int32_t number, const std::string& path, bool nameWithFolder);
// The last project (a static empty one for an empty list) and its last stream (likewise).
LoudnessProtocol_Project& GetLastProtocolProject(LoudnessProtocolList& list);
LoudnessProtocol_Stream& GetLastProtocolStream(LoudnessProtocol_Project& project);
// Appends a stream with copies of a measurement's parameters and results.
LoudnessProtocol_Stream& AddProtocolStream(LoudnessProtocol_Project& project, const LoudnessAnalyzerParas& parameters,
                                           const LoudnessResults& results);
// Project index -1 = the last project; out of range: static default records.
const LoudnessAnalyzerParas& GetProtocolParameters(const LoudnessProtocolList& list, int32_t project, int32_t stream);
const LoudnessResults& GetProtocolResults(const LoudnessProtocolList& list, int32_t project, int32_t stream);

// "<audio path without extension><old extension><extension>" (Mix.wav -> Mix.wav.xml); an
// extension given without a dot gets one.
std::string MakeProtocolFilePath(const std::string& audioPath, const std::string& extension = ".xml");
// kind 0: the text style sheet, 1: the HTML one; empty when the file is not there. The user's
// content folder is asked first, then the program's installed data.
std::string GetProtocolStyleSheet(int32_t kind);

// Header (declaration, style-sheet instruction when the HTML sheet exists, Protocol with the
// program's name and version), then the project at projectIndex or, with -1, every project.
void WriteProtocolDocument(const LoudnessProtocolList& list, TiXmlNode* document, int32_t projectIndex);
// Writes the protocol file for audioPath; false when it could not be saved (no message).
bool SaveLoudnessProtocol(const LoudnessProtocolList& list, const std::string& audioPath, int32_t projectIndex,
                          const std::string& extension = ".xml");
// The document of every project as the text style sheet makes it; the compact XML when the
// sheet is missing; an error text when the conversion fails.
void ConvertLoudnessProtocolToText(const LoudnessProtocolList& list, std::string* text);
// The compact XML of document transformed with the style sheet at path; always a text.
void TransformXmlWithXslt(std::string* text, const std::string& xml, const std::string& styleSheetPath);
// The compact printing of WriteProtocolDocument's document.
std::string PrintProtocolDocument(const LoudnessProtocolList& list, int32_t projectIndex);
} // namespace halmora
