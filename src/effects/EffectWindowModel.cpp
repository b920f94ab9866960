#include "effects/EffectWindowModel.h"

#include "effects/EffectOwners.h"
#include "model/effectchains/IAudioEffect.h"
#include "model/projects/ProjektNames.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/RecordNames.h"
#include "platform/base/Pending.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <strings.h>

// ---- sub-forms ------------------------------------------------------------------------------

int32_t EffectSubFormCollection::Add(std::unique_ptr<EffectSubForm> form, bool create)
{
    if (form == nullptr)
        return -1;
    int32_t index = -1;
    for (size_t i = 0; i < slots_.size() && index < 0; ++i)
        if (slots_[i] == nullptr)
            index = static_cast<int32_t>(i);
    const bool appended = index < 0;
    if (appended)
    {
        slots_.push_back(nullptr);
        index = static_cast<int32_t>(slots_.size()) - 1;
    }
    if (!create)
    {
        if (appended)
            slots_.pop_back();
        return -1;
    }
    // Placed at the placement rectangle's corner (centred in it when asked), keeping its size.
    EffectRect& w = form->window;
    const int32_t width = w.Width();
    const int32_t height = w.Height();
    w.left = placement.left + (centre ? (placement.Width() - width) / 2 : 0);
    w.top = placement.top + (centre ? (placement.Height() - height) / 2 : 0);
    w.right = w.left + width;
    w.bottom = w.top + height;
    slots_[static_cast<size_t>(index)] = std::move(form);
    return index;
}

void EffectSubFormCollection::RemoveAt(int32_t index)
{
    if (index < 0 || index >= GetCount())
        return;
    slots_[static_cast<size_t>(index)].reset();
    if (current_ == index)
        current_ = -1;
}

EffectSubForm* EffectSubFormCollection::GetAt(int32_t index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return slots_[static_cast<size_t>(index)].get();
}

void EffectSubFormCollection::DestroyAll()
{
    slots_.clear();
    current_ = -1;
}

// ---- default ports --------------------------------------------------------------------------

int32_t EffectWindowPorts::BarHeight(int32_t templateId)
{
    // The templates' heights in pixels at the standard dialog font.
    switch (templateId)
    {
    case kHostBarRealtime: return 30;
    case kHostBarDestructive: return 28;
    default: return 30;
    }
}

bool EffectWindowPorts::CreateBarWindow(int32_t)
{
    return true;
}

int32_t EffectWindowPorts::SideChainRequest(IAudioEffect*, int32_t)
{
    HALMORA_PENDING("Side-chain request of an effect (effect windows)");
    return 0;
}

void EffectWindowPorts::SetSideChainInput(ProjektInfo*, int32_t, int32_t, int32_t)
{
    HALMORA_PENDING("SetSideChainInput (routing)");
}

int32_t EffectWindowPorts::HelpId(int32_t effectKind)
{
    return GetEffectHelpId(effectKind, 0x20000);
}

HostBarPorts& EffectWindowPorts::BarPorts()
{
    return DefaultHostBarPorts();
}

EffectWindowPorts& DefaultEffectWindowPorts()
{
    static EffectWindowPorts ports;
    return ports;
}

// ---- the effect window ----------------------------------------------------------------------

EffectWindowModel::EffectWindowModel(EffectWindowPorts& ports) : ports_(ports) {}

EffectWindowModel::~EffectWindowModel()
{
    subForms_.DestroyAll();
}

HostBarModel* EffectWindowModel::HostBar() const
{
    EffectSubForm* form = subForms_.GetAt(hostBar_);
    return form != nullptr ? form->bar.get() : nullptr;
}

HostBarModel* EffectWindowModel::SecondBar() const
{
    EffectSubForm* form = subForms_.GetAt(secondBar_);
    return form != nullptr ? form->bar.get() : nullptr;
}

int32_t EffectWindowModel::AddBar(const HostBarRequest& request, int32_t style)
{
    subForms_.placement = client;
    subForms_.centre = false;
    auto form = std::make_unique<EffectSubForm>();
    form->bar = std::make_unique<HostBarModel>(&request, style, ports_.BarPorts());
    form->templateId = form->bar->TemplateId();
    const int32_t height = ports_.BarHeight(form->templateId);
    form->window = {0, 0, client.Width(), height};
    const int32_t index = subForms_.Add(std::move(form), ports_.CreateBarWindow(style));
    if (index < 0)
        return -1;
    EffectSubForm* added = subForms_.GetAt(index);
    // The destructive-processing bar goes below the current client area.
    if (style == 2)
    {
        added->window.top += client.Height();
        added->window.bottom += client.Height();
    }
    normalHeight += height;
    if (style != 2 && height > 0)
        ownerOffset_ += height; // the dialog (or, without it, the window's controls) moves down
    added->window.right = added->window.left + client.Width();
    added->bar->Initialise(false);
    return index;
}

bool EffectWindowModel::RemoveBar(int32_t index)
{
    EffectSubForm* form = subForms_.GetAt(index);
    if (form == nullptr)
        return false;
    const int32_t height = form->window.Height();
    normalHeight -= height;
    if (form->templateId != kHostBarDestructive)
        ownerOffset_ -= height;
    subForms_.RemoveAt(index);
    return true;
}

bool EffectWindowModel::AttachHostBar(bool on, HostBarRequest* request)
{
    if (request == nullptr || request->id < 1000 || request->owner == nullptr || request->effect == nullptr)
        return false;
    request->effectKind = request->effectKind < 0 ? -1 : ports_.HelpId(request->effectKind);
    int32_t resultStyle = -1;
    if (on)
    {
        const int32_t style = request->style;
        if (hostBar_ < 0)
        {
            const int32_t barStyle = style == -1 ? 1 : style;
            const int32_t index = AddBar(*request, barStyle);
            if (index >= 0)
            {
                hostBar_ = index;
                extraHeight_ += subForms_.GetAt(index)->window.Height();
                resultStyle = barStyle;
            }
        }
        else if (EffectSubForm* bar = subForms_.GetAt(hostBar_); bar != nullptr && bar->window.Height() >= 1)
            ownerOffset_ += bar->window.Height(); // attached again: the dialog moves down once more
        EffectSubForm* first = subForms_.GetAt(hostBar_);
        if ((request->barKind == 1 || request->barKind == 7) && first != nullptr &&
            first->templateId == kHostBarRealtime && secondBar_ < 0)
        {
            const int32_t index = AddBar(*request, 2);
            if (index >= 0)
            {
                secondBar_ = index;
                extraHeight_ += subForms_.GetAt(index)->window.Height();
                request->optionBits |= 0x100;
            }
        }
        request->style = style;
    }
    else
    {
        for (int32_t i = 0; i < subForms_.GetCount(); ++i)
        {
            EffectSubForm* form = subForms_.GetAt(i);
            if (form == nullptr)
                continue;
            const int32_t height = form->window.Height();
            if (!RemoveBar(i))
                continue;
            if (hostBar_ == i)
                hostBar_ = -1;
            if (secondBar_ == i)
                secondBar_ = -1;
            extraHeight_ -= height;
        }
    }
    request->style = resultStyle;
    return (hostBar_ >= 0) == on;
}

int32_t EffectWindowModel::LayoutBars()
{
    const int32_t width = client.Width();
    for (int32_t i = 0; i < subForms_.GetCount(); ++i)
        if (EffectSubForm* form = subForms_.GetAt(i))
            form->window.right = form->window.left + width;
    if (EffectSubForm* second = subForms_.GetAt(secondBar_))
    {
        const int32_t shift = client.bottom - second->window.bottom;
        second->window.top += shift;
        second->window.bottom += shift;
    }
    return width;
}

bool EffectWindowModel::RefreshBarBypass()
{
    HostBarModel* bar = HostBar();
    return bar != nullptr && bar->RefreshBypass();
}

bool EffectWindowModel::SetBarLatencyText(const char* text)
{
    HostBarModel* bar = HostBar();
    return bar != nullptr && bar->SetLatencyText(text);
}

bool EffectWindowModel::RefreshBarPresets(bool refill)
{
    HostBarModel* bar = HostBar();
    if (bar == nullptr)
        return false;
    bar->RefreshPresets(refill);
    return true;
}

bool EffectWindowModel::SetBarPresetText(const char* text)
{
    HostBarModel* bar = HostBar();
    return bar != nullptr && bar->SetPresetText(text);
}

void EffectWindowModel::SetSideChainContext(const SideChainContext* context)
{
    sideChain_.reset();
    if (context != nullptr && context->effect != nullptr && context->project != nullptr)
        sideChain_ = std::make_unique<SideChainContext>(*context);
}

bool EffectWindowModel::ValidSideChainContext() const
{
    return sideChain_ != nullptr &&
           (sideChain_->contextKind == 4 || (sideChain_->contextKind == 3 && sideChain_->trackIndex >= 0));
}

void EffectWindowModel::OnCommand(int32_t id)
{
    const bool sideChainCommand = id == kCmdSideChainIn || id == kCmdSideChainSolo || id == kCmdSideChainFilter ||
                                  (id >= kCmdSideChainFirstInput && id <= kCmdSideChainLastInput);
    if (!sideChainCommand || sideChain_ == nullptr)
    {
        if (sideChainCommand)
            sideChain_.reset();
        return;
    }
    const SideChainContext c = *sideChain_;
    const int32_t track = c.contextKind == 4 ? 0x20000 : c.trackIndex;
    if (id == kCmdSideChainIn)
        ports_.SideChainRequest(c.effect, 1);
    else if (id == kCmdSideChainSolo)
        ports_.SideChainRequest(c.effect, 5);
    else if (id == kCmdSideChainFilter)
    {
        if (ValidSideChainContext())
            ports_.SetSideChainInput(c.project, track, -2, -1);
    }
    else if (ValidSideChainContext())
    {
        int32_t mode = 255;
        if (ports_.SideChainRequest(c.effect, 0) == 0)
        {
            ports_.SideChainRequest(c.effect, 2);
            mode = 1;
        }
        ports_.SetSideChainInput(c.project, track, id - kCmdSideChainFirstInput, mode);
    }
    sideChain_.reset();
}

void EffectWindowModel::OnShowWindow(bool show)
{
    for (HostBarModel* bar : {HostBar(), SecondBar()})
        if (bar != nullptr)
            bar->SetVisible(show);
}

// ---- the figure frame -----------------------------------------------------------------------

const std::array<EffectRect, EffectFigureFrame::kPieces>& EffectFigureFrame::DefaultPieces()
{
    static const std::array<EffectRect, kPieces> pieces = {{{1, 6, 5, 31},
                                                            {1, 31, 5, 35},
                                                            {10, 31, 23, 35},
                                                            {32, 6, 36, 30},
                                                            {6, 1, 31, 5},
                                                            {1, 1, 5, 5},
                                                            {32, 31, 36, 35},
                                                            {32, 1, 36, 5}}};
    return pieces;
}

std::string EffectFigureFrame::PieceControlName(int32_t piece)
{
    return "IDC_FXO_FH_BORDER_" + std::to_string(piece);
}

bool EffectFigureFrame::CreateBorders(bool skinLoaded, const EffectRect& clientRect, const std::vector<int32_t>& usedIds,
                                      const std::array<EffectRect, kPieces>* rectangles)
{
    if (!skinLoaded)
        return false;
    pieces_ = rectangles != nullptr ? *rectangles : DefaultPieces();
    // Ids not used by another child, given to the pieces in the order 5, 0, 1, 2, 6, 3, 7, 4.
    static constexpr int32_t kOrder[kPieces] = {5, 0, 1, 2, 6, 3, 7, 4};
    int32_t id = 0;
    for (int32_t piece : kOrder)
    {
        do
            ++id;
        while (std::find(usedIds.begin(), usedIds.end(), id) != usedIds.end());
        ids_[static_cast<size_t>(piece)] = id;
    }
    // The layout attaches the pieces to the window's edges: corners keep their size at their
    // corner, edges stretch between them.
    const int32_t w = clientRect.Width();
    const int32_t h = clientRect.Height();
    const int32_t edge = pieces_[5].Width();
    const int32_t cornerH = pieces_[5].Height();
    pieces_[5] = {0, 0, edge, cornerH};
    pieces_[7] = {w - pieces_[7].Width(), 0, w, pieces_[7].Height()};
    pieces_[1] = {0, h - pieces_[1].Height(), pieces_[1].Width(), h};
    pieces_[6] = {w - pieces_[6].Width(), h - pieces_[6].Height(), w, h};
    pieces_[0] = {0, pieces_[5].bottom, pieces_[0].Width(), pieces_[1].top};
    pieces_[3] = {w - pieces_[3].Width(), pieces_[7].bottom, w, pieces_[6].top};
    pieces_[4] = {pieces_[5].right, 0, pieces_[7].left, pieces_[4].Height()};
    pieces_[2] = {pieces_[1].right, h - pieces_[2].Height(), pieces_[6].left, h};
    client_ = clientRect;
    drawing_ = {pieces_[0].right, pieces_[4].bottom, pieces_[3].left, pieces_[2].top};
    created_ = true;
    return true;
}

void EffectFigureFrame::DestroyBorders()
{
    created_ = false;
    drawing_ = {};
    client_ = {};
    ids_.fill(0);
}

EffectRect EffectFigureFrame::GetFigureRect(const EffectRect& clientRect) const
{
    return created_ ? drawing_ : clientRect;
}

// ---- source lists ---------------------------------------------------------------------------

namespace
{
std::string FilePart(const char* path)
{
    const std::string p = path != nullptr ? path : "";
    const size_t slash = p.find_last_of("/\\");
    return slash == std::string::npos ? p : p.substr(slash + 1);
}
} // namespace

int32_t FindSourcePath(const EffectSourceList& list, const char* path)
{
    if (path == nullptr || *path == '\0')
        return -1;
    for (size_t i = 0; i < list.entries.size(); ++i)
        if (strncasecmp(list.entries[i].path.c_str(), path, 259) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

bool AddProjectToSourceList(EffectSourceList& list, ProjektInfo* project, bool select, const char* prefix)
{
    if (project == nullptr || project->pi_Kind != PI_KIND_WAVE)
        return false;
    const char* name = GetProjektFileName(project, 0, 0);
    const std::string path = name != nullptr ? name : "";
    const std::string text = (prefix != nullptr ? std::string(prefix) : std::string()) + FilePart(path.c_str());
    const int32_t found = FindSourcePath(list, path.c_str());
    if (found < 0)
    {
        list.entries.push_back({text, path});
        if (select)
            list.selection = static_cast<int32_t>(list.entries.size()) - 1;
        return true;
    }
    if (select && list.selection != found)
    {
        list.selection = found;
        return true;
    }
    return false;
}

bool FormatSourceName(std::string& out, const char* path, PlayListEntry* object, int32_t trackIndex)
{
    if (object != nullptr)
    {
        const char* name = GetPlayListEntryName(object, 0);
        char buffer[300];
        if (trackIndex >= 0)
            std::snprintf(buffer, sizeof buffer, "T%02d - %s", trackIndex + 1, name != nullptr ? name : "");
        else
            std::snprintf(buffer, sizeof buffer, "%s", name != nullptr ? name : "");
        out = buffer;
    }
    else
        out = FilePart(path);
    return !out.empty();
}

void ClearSourceList(EffectSourceList& list)
{
    list.entries.clear();
    list.selection = -1;
}
