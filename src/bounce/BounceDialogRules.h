// The bounce dialog's control rules as data: from the settings and the states of the dialog's
// choices, which controls and list entries are allowed, and the corrections of choices that
// became impossible. The dialog's window layer applies the permissions to its controls.
//
// Main thread.
#pragma once

#include "bounce/BounceSettings.h"

namespace halmora::bounce
{
// The dialog states the rules read (radio buttons and check boxes by their meaning).
struct BounceDialogState
{
    bool multitrackProject = true;
    bool surroundMasterBus = false;
    bool objectMode = false;        // "bounce objects" (158) or "glue" (159) chosen
    bool dvdVideo = false;          // 4664
    bool dvdAudio = false;          // 578
    bool videoEditor = false;       // 580
    bool surroundStereoTracks = false; // 560
    bool surroundRiff64 = false;    // 561
    bool surroundMp3 = false;       // 563
    bool surroundAc3 = false;       // 576
    bool leftAndRight = false;      // 109
    bool ac3PathEmpty = true;
    bool mp3SurroundSupport = false; // "Setup"/"Mp3SurroundSupport"
    bool mxfSwitch = false;          // "Setup"/"MXFExport"
    bool internal16Bit = false;      // internal processing resolution 1
    bool videoEditorZezHandOver = true; // "Setup"/"Veltrano_EDL"
};

struct BouncePermissions
{
    bool bits8 = true, highResolution = true, bits24 = true, bitsFloat = true, bitDepths = true, floatBox = true;
    bool channels = true, leftAndRight = false;
    bool mp3 = true, aiff = true, ogg = true, flac = true, mxf = true;
    bool formatSettings = true, formatList = true, multitrack = true, sampleRate = true;
    bool excludeTrackEffects = true, excludeMasterEffects = false, generate = true, addSamples = false;
    bool activeTrack = true, surroundOptions = false, stereoTracks = false, riff64 = false, mp3Surround = false;
    bool ac3 = false, bounceObjects = true, glue = true, replace = true, surroundList = true;
    bool surroundPossible = false, objectMode = false, newZezFirst = false;
    bool addJob = true;
    bool formatDropped = false; // an impossible format was reset to "Wave" (the writer goes)
};

// Runs the rules: the permissions, with the settings' corrections applied to `h` (flags
// cleared, the channel mode and the format index reset, the writer destroyed).
BouncePermissions UpdateBounceControls(BouncingHandler& h, const BounceDialogState& s);
} // namespace halmora::bounce
