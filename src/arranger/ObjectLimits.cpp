#include "arranger/ObjectLimits.h"

#include "arranger/model/ArrangerState.h"
#include "model/tempo/ObjectGeometry.h"
#include "model/base/ExecListOps.h"
#include "model/records/ModelTypes.h"
#include "model/records/PlayListEntry.h"

#include <algorithm>
#include <limits>

namespace
{
constexpr int64_t kLimNone = std::numeric_limits<int64_t>::max();

PlayListEntry* LimPrev(const PlayListEntry* o) { return static_cast<PlayListEntry*>(GetPred(o)); }
PlayListEntry* LimNext(const PlayListEntry* o) { return static_cast<PlayListEntry*>(GetSucc(o)); }

// A delta bounded to [lo, hi], never turned round: a bound already passed gives 0.
int64_t LimClamp(int64_t d, int64_t lo, int64_t hi)
{
    if (d < 0)
        return std::min<int64_t>(0, std::max(d, lo));
    if (d > 0)
        return std::max<int64_t>(0, std::min(d, hi));
    return 0;
}

// Bounds collected as lower and upper limits of the delta.
struct LimBounds
{
    int64_t lo = -kLimNone;
    int64_t hi = kLimNone;
    void AtLeast(int64_t v) { lo = std::max(lo, v); }
    void AtMost(int64_t v) { hi = std::min(hi, v); }
    int64_t Apply(int64_t d) const { return LimClamp(d, lo, hi); }
};

bool LimSelected(const PlayListEntry* o) { return (o->ple_Flags & kObjectSelectedOrLinked) != 0; }
int64_t LimSounding(const PlayListEntry* o) { return std::min(o->ple_EndZeit, o->ple_SavedEnd); }
bool LimLoops(const PlayListEntry* o) { return (o->ple_Flags & kObjectLoops) != 0; }

// The largest delta towards d for which valid() holds, found by halving: the fade edits are
// monotone in the delta but their truncations make a closed form fragile.
template <typename Valid> int64_t LimSearch(int64_t d, Valid valid)
{
    if (d == 0 || !valid(0))
        return 0;
    if (valid(d))
        return d;
    int64_t good = 0, bad = d;
    while (bad - good > 1 || good - bad > 1)
    {
        const int64_t mid = good + (bad - good) / 2;
        if (valid(mid))
            good = mid;
        else
            bad = mid;
    }
    return good;
}
} // namespace

bool ObjectGeometryValid(const PlayListEntry* o)
{
    if (o->ple_EndZeit - o->ple_StartZeit != o->ple_SourceEnd - o->ple_SourceStart)
        return false;
    if (o->ple_FadeInLen < 0 || o->ple_FadeOutLen < 0)
        return false;
    if (o->ple_StartZeit + o->ple_FadeInLen > o->ple_EndZeit - o->ple_FadeOutLen)
        return false;
    return o->ple_StartZeit >= 0 && o->ple_EndZeit <= MAX_PROJEKT_LENGTH;
}

int64_t LimitObjectMoveOne(PlayListEntry* o, int64_t d, int32_t mode)
{
    if (!o)
        return 0;
    if (o->ple_EndZeit + d > MAX_PROJEKT_LENGTH)
        d = std::max<int64_t>(MAX_PROJEKT_LENGTH - o->ple_EndZeit, std::min<int64_t>(d, 0));
    if (o->ple_StartZeit + d > MAX_PROJEKT_LENGTH)
        d = MAX_PROJEKT_LENGTH - o->ple_StartZeit;
    if (o->ple_StartZeit + d < 0)
    {
        d = std::min<int64_t>(0, -o->ple_StartZeit);
        if (!(o->ple_Flags & 0x1))
            ++GetMoveCounters().belowZero;
    }
    if (mode == 0)
        return d;
    LimBounds b;
    auto obstacle = [mode](const PlayListEntry* n, bool leftSide) {
        if (!n)
            return false;
        if (mode == 1)
            return true;
        if (mode == 3 && leftSide && (n->ple_Handles & 0x1))
            return true;
        return !LimSelected(n);
    };
    PlayListEntry* p = LimPrev(o);
    if (obstacle(p, true))
    {
        b.AtLeast(p->ple_StartZeit + p->ple_FadeInLen + 1 - o->ple_StartZeit);
        PlayListEntry* pp = LimPrev(p);
        if (obstacle(pp, true))
            b.AtLeast(LimSounding(pp) - o->ple_StartZeit);
    }
    PlayListEntry* n = LimNext(o);
    if (n && (mode == 1 || mode == 3 || !LimSelected(n)))
        b.AtMost(n->ple_StartZeit - 1 - o->ple_StartZeit - o->ple_FadeInLen);
    return b.Apply(d);
}

namespace
{
void LimPreviousRules(const PlayListEntry* o, LimBounds& b, bool withPrevPrev)
{
    if (PlayListEntry* p = LimPrev(o))
    {
        b.AtLeast(p->ple_StartZeit + p->ple_FadeInLen + 1 - o->ple_StartZeit);
        if (PlayListEntry* pp = LimPrev(p); pp && withPrevPrev)
            b.AtLeast(LimSounding(pp) - o->ple_StartZeit);
    }
}
} // namespace

int64_t LimitStartChange(PlayListEntry* o, int64_t d, bool neighbours)
{
    if (!o)
        return 0;
    LimBounds b;
    if (!IsSequenceSource(o))
    {
        b.AtLeast(-o->ple_StartZeit);
        b.AtLeast(-o->ple_SourceStart);
    }
    else
        b.AtLeast(-o->ple_StartZeit);
    b.AtMost(o->ple_EndZeit - o->ple_FadeOutLen - o->ple_FadeInLen - o->ple_StartZeit);
    if (neighbours)
    {
        LimPreviousRules(o, b, true);
        if (PlayListEntry* n = LimNext(o))
            b.AtMost(n->ple_StartZeit - 1 - o->ple_StartZeit - o->ple_FadeInLen);
    }
    return b.Apply(d);
}

int64_t LimitEndChange(PlayListEntry* o, int64_t d, bool stretch)
{
    if (!o || (o->ple_Handles & kHandleEndFixed))
        return 0;
    LimBounds b;
    b.AtLeast(o->ple_StartZeit + o->ple_FadeInLen + o->ple_FadeOutLen - o->ple_EndZeit);
    b.AtMost(MAX_PROJEKT_LENGTH - o->ple_EndZeit);
    if (stretch)
    {
        const bool wide = (o->ple_Flags3 & kObjectWideStretch) != 0;
        const double lo = wide ? 0.1 : 0.25, hi = wide ? 10.0 : 4.0;
        const double source = static_cast<double>(o->ple_StretchedSourceEnd - o->ple_StretchedSourceStart);
        const int64_t length = o->ple_EndZeit - o->ple_StartZeit;
        b.AtLeast(static_cast<int64_t>(source * lo + 0.999999) - length);
        b.AtMost(static_cast<int64_t>(source * hi) - length);
    }
    else if (!LimLoops(o) && !IsSequenceSource(o))
        b.AtMost(GetObjectSourceLimit(o) - o->ple_SourceEnd);
    return b.Apply(d);
}

int64_t LimitContentSlip(PlayListEntry* o, int64_t d)
{
    if (!o)
        return 0;
    LimBounds b;
    b.AtLeast(-o->ple_SourceStart);
    if (!LimLoops(o))
        b.AtMost(GetObjectSourceLimit(o) - o->ple_SourceEnd);
    return b.Apply(d);
}

int64_t LimitContentPull(PlayListEntry* o, int64_t d)
{
    if (!o)
        return 0;
    LimBounds b;
    b.AtLeast(-o->ple_SourceStart);
    b.AtMost(o->ple_EndZeit - o->ple_FadeOutLen - o->ple_FadeInLen - o->ple_StartZeit);
    // A negative pull lengthens the object: its end stays within the project length limit.
    b.AtLeast(o->ple_EndZeit - MAX_PROJEKT_LENGTH);
    return b.Apply(d);
}

int64_t LimitStartPush(PlayListEntry* o, int64_t d)
{
    if (!o)
        return 0;
    LimBounds b;
    b.AtLeast(-o->ple_StartZeit);
    b.AtMost(o->ple_EndZeit - o->ple_FadeOutLen - o->ple_FadeInLen - o->ple_StartZeit);
    if (!LimLoops(o))
        b.AtLeast(o->ple_SourceEnd - GetObjectSourceLimit(o));
    return b.Apply(d);
}

int64_t LimitFadeInChange(PlayListEntry* o, int64_t d, DWORD anchorMode, int32_t neighbours)
{
    if (!o)
        return 0;
    const PlayListEntry* p = neighbours ? LimPrev(o) : nullptr;
    const PlayListEntry* pp = (p && neighbours == 1) ? LimPrev(p) : nullptr;
    const PlayListEntry* n = neighbours ? LimNext(o) : nullptr;
    const bool sequence = IsSequenceSource(o);
    auto valid = [&](int64_t delta) {
        PlayListEntry c = *o;
        ChangeObjectFadeIn(&c, delta, anchorMode, true);
        if (!ObjectGeometryValid(&c) || (!sequence && c.ple_SourceStart < 0))
            return false;
        const int64_t fadeEnd = c.ple_StartZeit + c.ple_FadeInLen;
        if (n && fadeEnd > n->ple_StartZeit && delta != 0)
            return false;
        if (p && p->ple_StartZeit < o->ple_StartZeit && c.ple_StartZeit < p->ple_StartZeit + p->ple_FadeInLen && delta != 0)
            return false;
        if (pp && c.ple_StartZeit < LimSounding(pp) && delta != 0)
            return false;
        return true;
    };
    return LimSearch(d, valid);
}

int64_t LimitFadeOutChange(PlayListEntry* o, int64_t d, DWORD anchorMode, int32_t neighbours)
{
    if (!o)
        return 0;
    const PlayListEntry* p = neighbours ? LimPrev(o) : nullptr;
    const PlayListEntry* n = neighbours ? LimNext(o) : nullptr;
    const PlayListEntry* nn = n ? LimNext(n) : nullptr;
    auto valid = [&](int64_t delta) {
        PlayListEntry c = *o;
        ChangeObjectFadeOut(&c, delta, anchorMode, true);
        if (!ObjectGeometryValid(&c))
            return false;
        if (!LimLoops(o) && c.ple_SourceEnd > GetObjectSourceLimit(o) && c.ple_SourceEnd > o->ple_SourceEnd)
            return false;
        if (delta == 0)
            return true;
        const int64_t fadeStart = c.ple_EndZeit - c.ple_FadeOutLen;
        if (p && fadeStart < LimSounding(p))
            return false;
        if (n && c.ple_EndZeit > n->ple_EndZeit - n->ple_FadeOutLen)
            return false;
        if (nn && c.ple_EndZeit > nn->ple_StartZeit)
            return false;
        return true;
    };
    return LimSearch(d, valid);
}

int64_t LimitFadeInAnchorMove(PlayListEntry* o, int64_t d, bool neighbours)
{
    if (!o || o->ple_FadeInLen <= 0)
        return 0;
    LimBounds b;
    b.AtLeast(-o->ple_StartZeit);
    b.AtLeast(-o->ple_SourceStart);
    b.AtMost(o->ple_EndZeit - o->ple_FadeOutLen - o->ple_FadeInLen - o->ple_StartZeit);
    // The anchor stays inside the moved fade-in: source start <= anchor <= source start + fade.
    b.AtMost(o->ple_FadeInAnchor - o->ple_SourceStart);
    b.AtLeast(o->ple_FadeInAnchor - o->ple_SourceStart - o->ple_FadeInLen);
    if (neighbours)
    {
        LimPreviousRules(o, b, true);
        if (PlayListEntry* n = LimNext(o))
            b.AtMost(n->ple_StartZeit - 1 - o->ple_StartZeit - o->ple_FadeInLen);
    }
    return b.Apply(d);
}

int64_t LimitFadeOutAnchorMove(PlayListEntry* o, int64_t d)
{
    if (!o || o->ple_FadeOutLen <= 0)
        return 0;
    LimBounds b;
    if (!LimLoops(o))
        b.AtMost(GetObjectSourceLimit(o) - o->ple_SourceEnd);
    b.AtMost(MAX_PROJEKT_LENGTH - o->ple_EndZeit);
    b.AtLeast(o->ple_StartZeit + o->ple_FadeInLen + o->ple_FadeOutLen - o->ple_EndZeit);
    b.AtLeast(o->ple_FadeOutAnchor - o->ple_SourceEnd);
    b.AtMost(o->ple_FadeOutAnchor + o->ple_FadeOutLen - o->ple_SourceEnd);
    return b.Apply(d);
}
