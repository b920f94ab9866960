#include "effects/EffectHostBar.h"

#include "effects/EffectOwners.h"
#include "effects/GlobalSsbFlags.h"
#include "model/base/ChangeChannel.h"
#include "model/base/seams/MixerServices.h"
#include "model/base/seams/PlaybackServices.h"
#include "model/effectchains/IAudioEffect.h"
#include "model/program/CurrentProject.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/RoutingServices.h"
#include "osal/ProgramText.h"
#include "platform/base/Pending.h"

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

namespace
{
// The owner track of an effect: the master track is tried last.
constexpr uint32_t kBarOwnerMasterLast = 0x800;
std::vector<HostBarModel*> g_liveBars;
bool g_solo = false;
IAudioEffect* g_automationMenuEffect = nullptr;

const char* LoadText()
{
    return GetProgramText(41637, "Load...");
}
const char* SaveText()
{
    return GetProgramText(41638, "Save...");
}
const char* DeleteText()
{
    return GetProgramText(41739, "Delete...");
}

// The mode letter of an automation state.
const char* AutomationLetter(int32_t mode)
{
    switch (mode)
    {
    case 0: return "Rd";
    case 1: return "T";
    case 2: return "L";
    case 3: return "O";
    case 4: return "tr";
    default: return "A";
    }
}
} // namespace

// ---- the default ports ---------------------------------------------------------------------

int64_t HostBarPorts::Request(IAudioEffect* effect, int32_t subCode, const char* name, std::vector<std::string>* names,
                              std::string* text)
{
    if (effect == nullptr)
        return 0;
    // The name lists travel in the host's pointer array, which waits for the window layer's
    // array class: until then an effect is asked for its lists without one and names none.
    if (names != nullptr)
        HALMORA_PENDING("IDspArray_VOIDPTR (preset and bank names of the host bar)");
    char buffer[256] = {};
    if (name != nullptr)
        std::snprintf(buffer, sizeof buffer, "%s", name);
    const bool withText = text != nullptr || name != nullptr;
    const int64_t answer =
        effect->Dispatch(37, nullptr, withText ? buffer : nullptr, subCode, withText ? 256.0f : 0.0f);
    if (text != nullptr)
        *text = buffer;
    return answer;
}

bool HostBarPorts::GetOption(int32_t which, int32_t optionId)
{
    return GetGlobalSsbFlag(which, static_cast<uint32_t>(optionId));
}

void HostBarPorts::SetOption(int32_t which, int32_t optionId, bool on)
{
    SetGlobalSsbFlag(which, static_cast<uint32_t>(optionId), on);
}

bool HostBarPorts::ActiveIsPlainMultitrack()
{
    const ProjektInfo* p = GetActiveProject();
    return p != nullptr && p->pi_Kind == PI_KIND_ZEZ && !(p->pi_Flags & 0x4000000);
}

int32_t HostBarPorts::OwnerTrackAutomationMode(IAudioEffect* effect)
{
    const SampleInfo* track = FindTrackOfEffect(effect, nullptr, kBarOwnerMasterLast);
    if (track == nullptr)
        return -1;
    // Bit 0x100 only suspends writing: the button shows Read.
    const auto mode = static_cast<int32_t>(track->si_AutomationMode);
    return mode > 0 && (mode & 0x100) ? 0 : mode;
}

void HostBarPorts::SetOwnerTrackAutomation(IAudioEffect* effect, int32_t mode)
{
    ProjektInfo* project = GetActiveProject();
    SampleInfo* track = FindTrackOfEffect(effect, project, kBarOwnerMasterLast);
    if (track == nullptr)
        return;
    halmora::seams::Routing().setTrackAutomationMode(project, track, mode);
    halmora::model::PostChange(halmora::model::Change::OfMixer(project, track, 0x20000, 0));
    halmora::model::PostChange(
        halmora::model::Change::OfView(project, halmora::model::kViewWindow, nullptr, 1, 0));
}

int32_t HostBarPorts::ObjectAutomationSwitch()
{
    HALMORA_PENDING("Object-automation switch of the project (host bar)");
    return -1;
}

void HostBarPorts::SetObjectAutomationSwitch(int32_t)
{
    HALMORA_PENDING("Object-automation switch of the project (host bar)");
}

void HostBarPorts::ShowHelp(int32_t)
{
    HALMORA_PENDING("Program help for a help id (host bar)");
}

void HostBarPorts::ShowProcessingOptions()
{
    HALMORA_PENDING("ShowExtendedProcessingOptions (host bar)");
}

void HostBarPorts::PlayStop(IAudioEffect*, bool solo)
{
    const halmora::seams::PlaybackServices& engine = halmora::seams::Playback();
    ProjektInfo* project = engine.playProjekt(0);
    if (project == nullptr)
        return;
    if (solo && !engine.isPlaying())
        HALMORA_PENDING("PlaySelectedObject (solo play of an object effect's object)");
    engine.togglePlayback(project, 0, 0);
}

bool HostBarPorts::FileExists(const std::string& path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

HostBarPorts& DefaultHostBarPorts()
{
    static HostBarPorts ports;
    return ports;
}

// ---- the bar ---------------------------------------------------------------------------------

HostBarModel::HostBarModel(const HostBarRequest* request, int32_t style, HostBarPorts& ports) : ports_(ports)
{
    template_ = style == 1 ? kHostBarRealtime : style == 2 ? kHostBarDestructive : kHostBarOffline;
    if (request != nullptr)
    {
        effect_ = request->effect;
        helpId_ = request->effectKind;
        barKind_ = request->barKind;
        optionId_ = effect_ != nullptr ? request->optionId : 0;
        optionBits_ = request->optionBits & 0x1F;
        compactWidth_ = request->compactWidth;
    }
    if (optionId_ != 0)
    {
        createCopy_ = ports_.GetOption(2, optionId_);
        crossfade_ = ports_.GetOption(3, optionId_);
    }
    if (Reduced())
    {
        optionsMenu_ = true;
        crossfadeAllowed_ = !ports_.ActiveIsPlainMultitrack();
    }
}

HostBarModel::~HostBarModel()
{
    if (live_)
        g_liveBars.erase(std::remove(g_liveBars.begin(), g_liveBars.end(), this), g_liveBars.end());
    if (effect_ != nullptr && g_automationMenuEffect == effect_)
        g_automationMenuEffect = nullptr;
}

std::vector<std::string> HostBarModel::SkinFileCandidates() const
{
    const char* base = template_ == kHostBarRealtime      ? "Dsp_HostBar_Modern"
                       : template_ == kHostBarDestructive ? "Dsp_HostBar_Destruct"
                                                          : "Dsp_HostBar_Classic";
    const std::string stem = std::string(base) + (Reduced() ? "SE" : "");
    std::vector<std::string> names;
    if (template_ != kHostBarOffline && effect_ != nullptr)
    {
        int32_t type = effect_->GetEffectType();
        std::string name = effect_->GetName() != nullptr ? effect_->GetName() : "";
        if (type == 240 && (optionBits_ & 0x10))
        {
            type = 202;
            name = "FFT Filter";
        }
        names.push_back(stem + "_EID" + std::to_string(type) + ".ini");
        name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == ' ' || c == '_' || c == '/'; }),
                   name.end());
        names.push_back(stem + "_" + name + ".ini");
    }
    names.push_back(stem + ".ini");
    return names;
}

std::string HostBarModel::ChooseSkinFile(const std::string& folder) const
{
    const std::vector<std::string> names = SkinFileCandidates();
    for (size_t i = 0; i + 1 < names.size(); ++i)
        if (ports_.FileExists(folder + "/" + names[i]))
            return names[i];
    return names.back();
}

void HostBarModel::Initialise(bool skinLoaded)
{
    if (!skinLoaded)
    {
        background_ = 0x867467;
        fallbackBrush_ = true;
    }
    enabled_[kBarCancel] = !((template_ == kHostBarOffline || template_ == kHostBarDestructive) && (optionBits_ & 0x1));
    if (template_ == kHostBarRealtime)
    {
        presetsDirty_ = true;
        banksDirty_ = true;
        const bool ab = (optionBits_ & 0x2) != 0;
        checked_[kBarSolo] = g_solo;
        enabled_[kBarSolo] = barKind_ == 2;
        Show(kBarSetupA, ab);
        checked_[kBarSetupA] = ab;
        Show(kBarCopyAToB, ab);
        Show(kBarCopyBToA, false);
        Show(kBarSetupB, ab);
        checked_[kBarSetupB] = false;
        Show(kBarReset, (optionBits_ & 0x8) != 0);
        Show(kBarBanks, effect_ != nullptr && effect_->GetEffectType() == 240 && !(optionBits_ & 0x10));
        RefreshControls(0);
    }
    else
        ArrangeOptions();
    live_ = true;
    g_liveBars.push_back(this);
}

void HostBarModel::ArrangeOptions()
{
    const bool offered = OffersOptions();
    const bool plainMultitrack = ports_.ActiveIsPlainMultitrack();
    Show(kBarOptions, offered);
    Show(kBarCreateCopy,
         offered && optionId_ != 0 && !Reduced() && (barKind_ == 7 || (barKind_ == 1 && !plainMultitrack)));
    const bool crossfade = offered && optionId_ != 0 && !Reduced() && !plainMultitrack;
    Show(kBarCrossfade, crossfade);
    enabled_[kBarCrossfade] = crossfade;
    checked_[kBarCreateCopy] = createCopy_;
    checked_[kBarCrossfade] = crossfade_;
    const bool compact = template_ == kHostBarOffline && offered && compactWidth_ >= 1 && compactWidth_ <= 449;
    if (compact != compact_)
    {
        compact_ = compact;
        texts_[kBarOptions] = compact ? "..." : "Ext. Options...";
    }
    if (template_ == kHostBarOffline)
    {
        const bool latency = barKind_ >= 2 && barKind_ <= 5;
        Show(kBarLatencyLabel, latency);
        Show(kBarLatency, latency);
    }
}

bool HostBarModel::IsVisible(int32_t id) const
{
    const auto it = visible_ids_.find(id);
    return it == visible_ids_.end() || it->second;
}

bool HostBarModel::IsChecked(int32_t id) const
{
    const auto it = checked_.find(id);
    return it != checked_.end() && it->second;
}

bool HostBarModel::IsEnabled(int32_t id) const
{
    const auto it = enabled_.find(id);
    return it == enabled_.end() || it->second;
}

std::string HostBarModel::Text(int32_t id) const
{
    const auto it = texts_.find(id);
    return it != texts_.end() ? it->second : std::string();
}

int32_t HostBarModel::AutomationPicture() const
{
    return automationState_ == -1 ? 0 : automationState_ == 0 ? 1 : 2;
}

void HostBarModel::RefreshControls(int32_t id)
{
    const bool all = id <= 0;
    if (all || id == kBarBypass)
        checked_[kBarBypass] = effect_ != nullptr && (effect_->IsBypassed() || !effect_->IsActive());
    if (all || id == kBarAutomation)
    {
        enabled_[kBarAutomation] = effect_ != nullptr && effect_->TestEffectFlags(0x4000000) != 0 &&
                                   barKind_ != 1 && barKind_ != 7 && !(effect_->GetMode() & 0x200);
        int32_t d = -1;
        if (barKind_ == 2)
            d = ports_.ObjectAutomationSwitch();
        else
        {
            d = ports_.OwnerTrackAutomationMode(effect_);
            if (d > 0 && (d & 0x100))
                d = 0;
        }
        automationState_ = d;
        texts_[kBarAutomation] = AutomationLetter(d);
    }
    const bool ab = (optionBits_ & 0x2) != 0;
    if (all || id == kBarSetupA || id == kBarSetupB)
    {
        Show(kBarSetupA, ab && !Reduced());
        Show(kBarSetupB, ab && !Reduced());
    }
    if (all || id == kBarCopyAToB)
        Show(kBarCopyAToB, !Reduced() && IsChecked(kBarSetupA));
    if (all || id == kBarCopyBToA)
        Show(kBarCopyBToA, !Reduced() && ab && !IsChecked(kBarSetupA));
    if (all || id == kBarReset)
        Show(kBarReset, (optionBits_ & 0x8) != 0 && !Reduced());
    if (all || id == kBarPlayStop || id == kBarSolo)
    {
        Show(kBarPlayStop, !Reduced());
        Show(kBarSolo, !Reduced());
    }
}

int64_t HostBarModel::Send(int32_t subCode, const char* name, std::vector<std::string>* names, std::string* text)
{
    if (effect_ == nullptr)
        return 0;
    return ports_.Request(effect_, subCode, name, names, text);
}

void HostBarModel::ShowPresetText(const std::string& text)
{
    texts_[kBarPresets] = text;
    const auto it = std::find(presets_.begin(), presets_.end(), text);
    presetSelection_ = it != presets_.end() ? static_cast<int32_t>(it - presets_.begin()) : presetSelection_;
}

int32_t HostBarModel::RefreshPresets(bool refill)
{
    if (refill && !presetsDirty_)
        return static_cast<int32_t>(presets_.size());
    if (banksDirty_)
        RefreshBanks();
    presets_.clear();
    presetSelection_ = -1;
    presetCount_ = 32768;
    // Without an active effect the box stays empty.
    if (effect_ == nullptr || effect_->Reserved1() != 0)
        return 0;
    std::vector<std::string> names;
    std::string current;
    Send(kBarRequestListPresets, nullptr, &names, &current);
    for (const std::string& n : names)
        presets_.push_back(n);
    if (!names.empty())
    {
        presets_.emplace_back();
        presetsDirty_ = false;
        presetCount_ = static_cast<int32_t>(names.size());
    }
    presets_.emplace_back(LoadText());
    if (!IsVisible(kBarSave))
        presets_.emplace_back(SaveText());
    presets_.emplace_back(DeleteText());
    if (!current.empty())
        ShowPresetText(current);
    return static_cast<int32_t>(presets_.size());
}

void HostBarModel::RefreshBanks()
{
    banks_.clear();
    bankSelection_ = -1;
    if (effect_ == nullptr || effect_->Reserved1() != 0)
        return;
    std::vector<std::string> names;
    std::string current;
    Send(kBarRequestListBanks, nullptr, &names, &current);
    banks_ = names;
    if (!names.empty())
        banksDirty_ = false;
    if (!current.empty())
    {
        texts_[kBarBanks] = current;
        const auto it = std::find(banks_.begin(), banks_.end(), current);
        if (it != banks_.end())
            bankSelection_ = static_cast<int32_t>(it - banks_.begin());
    }
}

void HostBarModel::OnSelection(int32_t box, int32_t index)
{
    std::vector<std::string>& entries = box == kBarBanks ? banks_ : presets_;
    // The chosen entry, or the next one below it that has a text.
    int32_t at = index;
    while (at >= 0 && at < static_cast<int32_t>(entries.size()) && entries[static_cast<size_t>(at)].empty())
        ++at;
    if (at < 0 || at >= static_cast<int32_t>(entries.size()))
        return;
    const std::string entry = entries[static_cast<size_t>(at)];
    std::string answer;
    if (box == kBarBanks)
    {
        bankSelection_ = at;
        if (Send(kBarRequestSelectBank, entry.c_str(), nullptr, &answer) >= 0)
        {
            presetsDirty_ = true;
            RefreshPresets(false);
        }
        if (!answer.empty())
            texts_[kBarBanks] = answer;
        return;
    }
    presetSelection_ = at;
    if (entry == LoadText())
        Send(kBarRequestSelectPreset, nullptr, nullptr, &answer);
    else if (entry == DeleteText())
    {
        std::string current;
        if (Send(kBarRequestCurrentPreset, nullptr, nullptr, &current) > 0 && !current.empty())
            ShowPresetText(current);
        if (Send(kBarRequestDeletePreset) >= 1)
        {
            presetsDirty_ = true;
            RefreshPresets(false);
        }
    }
    else if (entry == SaveText())
    {
        if (Send(kBarRequestSavePreset) >= 1)
        {
            presetsDirty_ = true;
            RefreshPresets(false);
        }
    }
    else
        Send(kBarRequestSelectPreset, entry.c_str(), nullptr, &answer);
    if (!answer.empty())
        ShowPresetText(answer);
}

void HostBarModel::SelectAndHandle(int32_t index)
{
    presetSelection_ = index;
    OnSelection(kBarPresets, index);
}

bool HostBarModel::SetPresetText(const char* text)
{
    if (text == nullptr)
        return false;
    ShowPresetText(text);
    return true;
}

bool HostBarModel::SetLatencyText(const char* text)
{
    if (text == nullptr || template_ != kHostBarOffline)
        return false;
    texts_[kBarLatency] = text;
    return true;
}

bool HostBarModel::RefreshBypass()
{
    RefreshControls(kBarBypass);
    return true;
}

void HostBarModel::OnCommand(int32_t id)
{
    switch (id)
    {
    case kBarOk:
        Send(kBarRequestOk);
        if (optionId_ != 0 && OffersOptions())
        {
            if (!Reduced())
            {
                createCopy_ = IsChecked(kBarCreateCopy);
                crossfade_ = IsChecked(kBarCrossfade);
            }
            if (Reduced() || IsVisible(kBarCreateCopy))
                ports_.SetOption(2, optionId_, createCopy_);
            if (crossfadeAllowed_ || IsVisible(kBarCrossfade))
                ports_.SetOption(3, optionId_, crossfade_);
        }
        break;
    case kBarCancel: Send(kBarRequestCancel); break;
    case kBarSave:
        if (effect_ != nullptr && effect_->IsActive() && Send(kBarRequestSavePreset) > 0)
        {
            presetsDirty_ = true;
            RefreshPresets(false);
        }
        break;
    case kBarSetupA:
    case kBarSetupB:
    {
        // The press toggles the button; one of A and B stays selected.
        const int32_t other = id == kBarSetupA ? kBarSetupB : kBarSetupA;
        if (IsChecked(id))
            break; // pressing the selected one keeps it selected and sends nothing
        checked_[id] = true;
        checked_[other] = false;
        Send(id == kBarSetupA ? kBarRequestSetupA : kBarRequestSetupB);
        RefreshControls(kBarCopyAToB);
        RefreshControls(kBarCopyBToA);
        break;
    }
    case kBarBypass:
        Send(kBarRequestBypass);
        RefreshControls(kBarBypass);
        break;
    case kBarNext:
    {
        const int32_t next = presetSelection_ + 1;
        if (next < presetCount_ && next < static_cast<int32_t>(presets_.size()))
            for (int32_t i = next; i < std::min<int32_t>(presetCount_, static_cast<int32_t>(presets_.size())); ++i)
                if (!presets_[static_cast<size_t>(i)].empty())
                {
                    SelectAndHandle(i);
                    break;
                }
        break;
    }
    case kBarPrevious:
        if (!presets_.empty() && presetSelection_ >= 1)
            for (int32_t i = presetSelection_ - 1; i >= 0; --i)
                if (!presets_[static_cast<size_t>(i)].empty())
                {
                    SelectAndHandle(i);
                    break;
                }
        break;
    case kBarReset: Send(kBarRequestReset); break;
    case kBarPlayStop:
        if (!halmora::seams::Playback().isPlaying())
            checked_[kBarSolo] = g_solo;
        ports_.PlayStop(effect_, g_solo);
        break;
    case kBarOptions:
        if (!Reduced())
            ports_.ShowProcessingOptions();
        break; // the reduced bar opens OptionsMenu() below the button
    case kBarOptionsDialog: ports_.ShowProcessingOptions(); break;
    case kBarToggleCopy: createCopy_ = !createCopy_; break;
    case kBarToggleCrossfade: crossfade_ = !crossfade_; break;
    case kBarSolo:
        checked_[kBarSolo] = !IsChecked(kBarSolo);
        g_solo = IsChecked(kBarSolo);
        break;
    case kBarAutomation:
        if (barKind_ == 2)
        {
            ports_.SetObjectAutomationSwitch(ports_.ObjectAutomationSwitch() == -1 ? 0 : -1);
        }
        else
            ports_.SetOwnerTrackAutomation(effect_, -256);
        RefreshControls(kBarAutomation);
        break;
    case kBarCopyAToB: Send(kBarRequestCopyAToB); break;
    case kBarCopyBToA: Send(kBarRequestCopyBToA); break;
    case kBarHelp:
        if (effect_ != nullptr)
            Send(kBarRequestHelp);
        else if (helpId_ != -1)
            ports_.ShowHelp(helpId_);
        break;
    default: break;
    }
}

void HostBarModel::OnAutomationWheel(int32_t delta)
{
    if (barKind_ == 2)
    {
        const int32_t s = ports_.ObjectAutomationSwitch();
        if (delta > 0 && s == -1)
            ports_.SetObjectAutomationSwitch(0);
        else if (delta < 0 && s == 0)
            ports_.SetObjectAutomationSwitch(-1);
    }
    else
    {
        // Modes run from -1 to 4 and do not wrap.
        const int32_t m = ports_.OwnerTrackAutomationMode(effect_);
        if (delta > 0 && m >= -1 && m <= 3)
            ports_.SetOwnerTrackAutomation(effect_, m + 1);
        else if (delta < 0 && m >= 0 && m <= 4)
            ports_.SetOwnerTrackAutomation(effect_, m - 1);
    }
    RefreshControls(kBarAutomation);
}

void HostBarModel::OnActivate()
{
    checked_[kBarSolo] = g_solo;
    RefreshControls(kBarAutomation);
}

void HostBarModel::OnShowOrSize()
{
    if (presetsDirty_)
        RefreshPresets(true);
    if (banksDirty_)
        RefreshBanks();
}

std::vector<HostBarModel::MenuEntry> HostBarModel::OptionsMenu() const
{
    std::vector<MenuEntry> menu;
    menu.push_back({kBarToggleCopy, "Create Copy", createCopy_});
    if (crossfadeAllowed_)
        menu.push_back({kBarToggleCrossfade, "Crossfade", crossfade_});
    menu.push_back({0, "", false});
    menu.push_back({kBarOptionsDialog, template_ == kHostBarDestructive ? "Options..." : "Ext. Options...", false});
    return menu;
}

const std::vector<HostBarModel*>& HostBarModel::LiveBars()
{
    return g_liveBars;
}

bool HostBarModel::SoloSwitch()
{
    return g_solo;
}

void HostBarModel::SetAutomationMenuEffect(IAudioEffect* effect)
{
    g_automationMenuEffect = effect;
}

bool HostBarModel::IsAutomationMenuSlot(int32_t slot)
{
    return g_automationMenuEffect == nullptr ||
           static_cast<int32_t>(g_automationMenuEffect->GetParameterValueById(16389)) == slot;
}

bool HostBarModel::NotifyAutomationModeChanged(int32_t notification)
{
    if (notification != 39)
        return false;
    bool any = false;
    for (HostBarModel* bar : g_liveBars)
        if (bar->visible_)
        {
            bar->RefreshControls(kBarAutomation);
            any = true;
        }
    return any;
}
