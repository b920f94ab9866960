#include "model/base/SettingsTable.h"
#include "model/base/ProgramState.h"

#include "model/base/ChangeChannel.h"
#include "model/base/Settings.h"
#include "model/base/seams/PlaybackServices.h"
#include "osal/MemIniInterface.h"
#include "osal/ProgramPaths.h"
#include "osal/seams/CommandsServices.h"
#include "platform/base/WinFormat.h"
#include "platform/profile/PrivateProfile.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace
{
// The rows in program order (not strictly by identifier: 290 follows 109, 186 precedes 184,
// 284 precedes 283). The live table starts as a copy, so that a reset can restore it.
constexpr FactorSettingEntry kSettingsBuiltIn[] = {
    {"Factors", "DisableZoomOutAfterCDImport", 0, 0, 0},
    {"Factors", "DisableMouseZoomOnGrid", 1, 0, kSettingSaved},
    {"Setup", "PunchModeFlashingType", 2, 1, 0},
    {"Setup", "NoMuteSoloFades", 3, 0, 0},
    {"Setup", "NoZLMMonitoringForPlaybackWhileRecording", 4, 0, 0},
    {"Factors", "DisableDoubleClickZoom", 5, 1, kSettingSaved},
    {"Factors", "CFEditorRememberLastStepWidth", 6, 0, kSettingSaved},
    {"Setup", "NoScrubbingFades", 7, 0, 0},
    {"Setup", "NoPlayStartStopFades", 8, 0, 0},
    {"Factors", "JoggingScrubbToCursor", 9, 0, 0},
    {"Factors", "VSTMaxBufferSize", 10, -2, kSettingSaved},
    {"Factors", "VSTAutoBufferSize", 11, 256, kSettingSaved},
    {"Factors", "DirectXMaxBufferSize", 12, 0, kSettingSaved},
    {"Factors", "DirectXStartBufferSize", 13, 0, kSettingSaved},
    {"Factors", "CutWithOverlapZeroLikeCorvelane", 14, 0, 0},
    {"Factors", "ToggleKeyForLinkOneTrack", 15, 75, kSettingSaved},
    {"Factors", "ToggleKeyForLinkAllTracks", 16, 76, kSettingSaved},
    {"Factors", "ToggleKeyForObjectMode", 17, 190, kSettingSaved},
    {"Factors", "ToggleKeyForRubberMode", 18, 189, kSettingSaved},
    {"Factors", "ToggleKeyForScrubbMode1", 19, 45, kSettingSaved},
    {"Factors", "ToggleKeyForScrubbMode2", 20, 96, kSettingSaved},
    {"Factors", "ToggleKeyForZoomMode", 21, 90, kSettingSaved},
    {"Factors", "ToggleKeyForChangeContent", 22, 163, kSettingSaved},
    {"Factors", "EnableOldStyleSymmetricZoombars", 23, 0, 0},
    {"Factors", "EnableNewCrossFadeMouseHandling", 24, 0, 0},
    {"Factors", "MouseWheelScrubbModeToggleKey", 25, 0, kSettingSaved},
    {"Factors", "MouseWheelScrubbPlaySpeed", 26, 250, 0},
    {"Factors", "MouseWheelScrubbMaxPlaySpeed", 27, 1000, 0},
    {"Factors", "MouseWheelScrubbSmoothSteps1", 28, 2, 0},
    {"Factors", "MouseWheelScrubbSmoothSteps2", 29, 4, 0},
    {"Factors", "HWControllerScrubbPlaySpeed", 30, 1000, 0},
    {"Factors", "HWControllerScrubbMaxPlaySpeed", 31, 2000, 0},
    {"Factors", "HWControllerScrubbSmoothSteps1", 32, 4, 0},
    {"Factors", "HWControllerScrubbSmoothSteps2", 33, 4, 0},
    {"Factors", "MouseWheelScrubbDelta", 34, 50, 0},
    {"Factors", "MouseWheelScrubbDeltaMin", 35, 10, 0},
    {"Factors", "HWControllerScrubbDelta", 36, 50, 0},
    {"Factors", "HWControllerScrubbDeltaMin", 37, 10, 0},
    {"TrackBouncing", "FreezeWithoutObjectVolume", 38, 0, kSettingSaved},
    {"TrackBouncing", "FreezeMonoToMono", 39, 0, kSettingSaved},
    {"TrackBouncing", "FreezeWithHandleLength", 40, 0, kSettingSaved},
    {"TrackBouncing", "ObjectAddSamples", 41, 0, kSettingSaved},
    {"TrackBouncing", "FreezeFormat", 42, 0, kSettingSaved},
    {"Setup", "NoAmpSim", 43, 1, 0},
    {"Factors", "EnableRippleForChangeEnd", 44, 0, 0},
    {"Factors", "EnableRippleForDeleteObject", 45, 1, 0},
    {"Setup", "IndirectMidiThru", 46, 1, 0},
    {"Factors", "DisableSetCursorBeforeRecordStart", 47, 0, 0},
    {"Setup", "NoMuteDuringTrackspeedDiskOverload", 48, 0, 0},
    {"Setup", "HighTrackspeedPriority", 49, 0, 0},
    {"Setup", "UseDirectShowForAVI", 50, 0, 0},
    {"Setup", "UseTOCPrinter", 51, 0, 0},
    {"Setup", "IgnoreDataChunkSize", 52, 0, 0},
    {"Setup", "SecondMMCPlayDontStop", 53, 0, 0},
    {"Setup", "MMCLocateDuringPlay", 54, 0, 0},
    {"Setup", "WriteProjectXML", 55, 0, 0},
    {"Setup", "DisableDroppedASIOBufferHWDetection", 56, 1, 0},
    {"Setup", "NoRewire", 57, 0, 0},
    {"Setup", "DisableAsymmetricWaveform", 58, 0, 0},
    {"Factors", "EnableOldTrackSpacing", 59, 1, 0},
    {"Factors", "NoControlSpacePlaySelected", 60, 0, kSettingSaved},
    {"Factors", "UseHomeEndForSDSpecialMode", 61, 0, 0},
    {"Factors", "NoSplitWithoutSelectedObjects", 62, 0, 0},
    {"Factors", "OldShiftClickBehaviourInMixer", 63, 0, kSettingSaved},
    {"Factors", "EnableHalmoraCFEditorForVirtualWaveEditing", 64, 0, 0},
    {"Setup", "SaveSurroundTransitions", 65, 0, 0},
    {"Setup", "DisableIntelFFTforEQ", 66, 1, 0},
    {"Setup", "Old24BitLargeWaveLoading", 67, 0, 0},
    {"Setup", "EnableCMPosition", 68, 0, 0},
    {"Setup", "OldFeetAndFramesMeasurement", 69, 0, 0},
    {"Factors", "ToggleKeyForZoomModeWithoutShift", 71, 0, kSettingSaved},
    {"Setup", "UseMIDITimeStampForSync", 72, 0, 0},
    {"Setup", "NoPunchMarkerOnRange", 73, 0, 0},
    {"Setup", "OldTrackspeedFileOpen", 74, 0, 0},
    {"Setup", "NoVideoFrameAlignedDrawing", 75, 0, 0},
    {"Setup", "ManagerNoColoredItems", 76, 0, 0},
    {"Factors", "VstAutomationYResolution", 77, 0, 0},
    {"Factors", "ToggleKeyForSnapMode", 78, 0, kSettingSaved},
    {"Factors", "SoloVSTiFeedingMidiTracks", 79, 2, 0},
    {"Factors", "DisableMixerFollowArranger", 80, 0, 0},
    {"Setup", "NoAudioSyncForMTCOutput", 81, 0, 0},
    {"Factors", "VolumeAutomationWYSIWYG", 82, 1, 0},
    {"Setup", "MTC_OUT_Log_FrameStep", 83, 25, 0},
    {"Setup", "AsioDirectMonitoringChannelRemapping", 84, 1, 0},
    {"Setup", "ShowAlwaysAudioMarkerInSource", 85, 0, 0},
    {"Setup", "MidiInDontReopenDevices", 86, 0, 0},
    {"Setup", "MidiInDontUseSysex", 87, 1, kSettingSaved},
    {"Factors", "MixerMousewheelWithoutClick", 88, 1, 0},
    {"Setup", "VstMultichannel", 89, 1, 0},
    {"Setup", "AsioForce2ndDriverStart", 90, 0, 0},
    {"Factors", "MultiTapSequenceKey", 91, 17, kSettingSaved},
    {"Factors", "ExtendedClipStoreRipple", 92, 1, 0},
    {"Setup", "HideFileManager", 93, 0, 0},
    {"Setup", "NoASIOBoost", 94, 0, kSettingSaved},
    {"Setup", "ShortASIODriverReset", 95, 0, 0},
    {"Setup", "AsioDirectMonitoringPanningLaw", 96, -6, 0},
    {"Setup", "AsioPeriodicBufferSizeCheck", 98, -1, 0},
    {"Setup", "AsioEnableOldStyleVSTiMonitoring", 99, 1, 0},
    {"Setup", "AsioQuickExclusivePunchinMonitoring", 100, 0, 0},
    {"Setup", "AsioForceThreadOn2ndCPU", 101, 1, 0},
    {"Setup", "EnableZEZAccessWarning", 102, 1, 0},
    {"Setup", "EnableInvisibleEffectsObjectShortNames", 103, 0, 0},
    {"Setup", "EnablePlaybackMultiCPU", 104, -1, 0},
    {"Setup", "DisableInplaceMonitoringVolume", 105, 0, 0},
    {"Factors", "NextObjectBorderOnCurrentTrackOnly", 106, 1, 0},
    {"Setup", "WriteFACTChunkFor24BitFiles", 107, 0, 0},
    {"Setup", "DisableVstFrozenState", 108, 0, 0},
    {"Setup", "DisableElasticAudioAdaptions", 109, 0, 0},
    {"Setup", "DisableTempoAutomationAdaptions", 290, 0, 0},
    {"Factors", "LoadWaveAfterMixtoFile", 110, 0, 0},
    {"Factors", "MidiEditorAlwaysApplyChanges", 111, 0, 0},
    {"Factors", "VSTiNoteOffFlags", 112, 3, kSettingSaved},
    {"Factors", "NonChildPluginWindows", 113, 0, 0},
    {"Factors", "ZezBatchExport", 114, 0, 0},
    {"Factors", "EnableZoomHistory", 115, 1, 0},
    {"Factors", "Mix2FileOnce", 116, 0, 0},
    {"Setup", "IndirectAsioPost", 117, 2, 0},
    {"Factors", "MaxMenuEntries", 118, 0, 0},
    {"Setup", "CriticalSectionSpinCount", 119, 4000, 0},
    {"Setup", "NewTempoMapMetronome", 120, 1, 0},
    {"Setup", "MultiRoomsimDesynchronisation", 121, 2, 0},
    {"Factors", "EnableVstKeyboardInput", 122, 9, 0},
    {"Factors", "EDLSaveVersion", 123, 170, 0},
    {"Setup", "DisableDroppedASIOBufferSWDetection", 124, 0, 0},
    {"Factors", "QuantizeSyncMasterPlayStart", 125, 0, 0},
    {"Factors", "LoopRangeMode", 126, 1, kSettingSaved},
    {"Factors", "EnableDoubleClickMuteExclusive", 127, 0, 0},
    {"Setup", "VideoPriorityBoost", 128, 0, 0},
    {"Setup", "AsioMemoryPreInit", 129, 2, 0},
    {"Factors", "ForceAutomationModifier", 130, -1, kSettingSaved},
    {"Setup", "RF64For4GB", 131, 0, 0},
    {"Setup", "ClipstoreUndo", 132, 1, 0},
    {"Setup", "AppMaster", 133, 0, 0},
    {"Factors", "DisableMousecursorChanges", 134, 0, 0},
    {"Setup", "MultiCPUExtension15100", 135, 111, 0},
    {"Effects", "PitchDetectionMode", 136, 1, 0},
    {"Factors", "ScaleVolumePanAutomationInReadMode", 137, 0, 0},
    {"Factors", "EnableKeyboardExtensions", 138, 31, 0},
    {"Setup", "StopObjectPluginsAfterLoading", 139, 1, 0},
    {"Factors", "SmallMainMenu", 140, 0, 0},
    {"Factors", "MarkSmallSelectedObjects", 141, 0, 0},
    {"Factors", "NoPunchForRecordDialog", 142, 0, 0},
    {"Factors", "ToggleObjectModes", 143, 1, 0},
    {"Setup", "NoRF64", 144, 0, 0},
    {"Setup", "NoLoopedSyncTimecode", 145, 0, 0},
    {"Setup", "AllHdpFilesInOneDirectory", 146, 0, 0},
    {"Setup", "AlwaysImportInterleavedFiles", 147, 0, 0},
    {"Setup", "MMCStopStopsRecording", 148, 0, 0},
    {"Factors", "NoTransportRecordTimeDisplay", 149, 0, 0},
    {"Factors", "LinkMonitoringAndEconomy", 150, 0, 0},
    {"Setup", "SilenceDetectionReleaseLength", 151, 32000, 0},
    {"Setup", "MultiCpuMaxNumberForEconomyEngine", 152, 3, kSettingSaved | kSettingPerUser},
    {"Setup", "MultiCpuMaxNumberForDuvuEngine", 153, 3, kSettingSaved | kSettingPerUser},
    {"Setup", "DisableHyperThreadingTest", 154, 0, 0},
    {"Setup", "EnableMultiBounceTests", 155, 0, 0},
    {"Setup", "FastMMCResponse", 156, 1, 0},
    {"Setup", "NoCueFileForCDBounce", 157, 0, 0},
    {"Factors", "ToggleKeyForCutMode", 158, 0, kSettingSaved},
    {"Factors", "RestrictVstAutomationWriting", 160, 1, 0},
    {"Setup", "SimpleMMCReadLocation", 161, 0, 0},
    {"Factors", "DelayVstDialog", 162, 11, 0},
    {"Factors", "CompressedViewForZooming", 163, 0, 0},
    {"Factors", "GetObjectNameFromMetaData", 164, 1, 0},
    {"Factors", "ObjectSelectionMethod", 165, 33, 0},
    {"Factors", "TakeManagerCompatibility", 166, 0, 0},
    {"Factors", "SmartDitherAutoBlackThreshold", 167, -210, kSettingSaved},
    {"Factors", "BypassRecordDithering", 168, 1, 0},
    {"Setup", "AllocateHighMemory", 169, 1, 0},
    {"Setup", "NoChunksAtWaveEnd", 170, 0, 0},
    {"Setup", "LargeTrackspeedBuffer", 171, 0, 0},
    {"Factors", "OTonBorderOnCrossfades", 172, 0, 0},
    {"Factors", "EnableSpectralView", 173, 1, 0},
    {"Factors", "ShowInactivePlaylists", 174, 0, 0},
    {"Factors", "ObjectEditorTransferAll", 175, 0, 0},
    {"Factors", "AppendAuxBusses", 176, 0, 0},
    {"Factors", "DockBarHandleRight", 177, 1, 0},
    {"Factors", "DisableSystemOptionsFade", 178, 0, 0},
    {"Setup", "UsePlaylistFolders", 179, 0, 0},
    {"Factors", "ForceTspsResetAtPlayStart", 180, 0, 0},
    {"Effects", "EnableResyntheseTSPS", 181, 1, 0},
    {"Setup", "SyncTimerTest", 182, 0, 0},
    {"Setup", "NoBWFExport", 183, 0, 0},
    {"Setup", "ConfirmRecordEndDialogViaMMC", 186, 0, 0},
    {"Factors", "MidiSoftSplit", 184, 0, 0},
    {"Setup", "RewireSingleCPU", 185, 1, 0},
    {"Factors", "MinimizeMixerLatency", 187, 1, 0},
    {"Setup", "MoveCursorForMouseWheel", 188, 0, 0},
    {"Setup", "Old24BitRecordWriting", 189, 0, 0},
    {"Factors", "ResolvePathLinks", 190, 16, 0},
    {"Factors", "FocusSwitchHandling", 191, 0, 0},
    {"Factors", "VstGuiExtensions", 192, 19, 0},
    {"Setup", "OldSaveWaveFileTime", 193, 0, 0},
    {"Setup", "TemplateZEZSavesMarker", 194, 0, 0},
    {"Factors", "TrackEditorExclusiveSections", 195, 0, 0},
    {"Factors", "MidiEditorUndoStepOnOpen", 196, 0, 0},
    {"Setup", "RemoveUnreadableTakeListEntries", 197, 1, 0},
    {"Factors", "DrawLineMethod", 198, 1, 0},
    {"Factors", "SubSampleMethod", 199, 0, 0},
    {"Factors", "PeakResetMethod", 200, 1, 0},
    {"AAF", "AAFImportAllowObjectAutomationCurves", 201, 1, 0},
    {"Setup", "TimeDisplaySingleLine", 202, 0, 0},
    {"Setup", "MMCReadLocationForRecording", 203, 1, 0},
    {"Setup", "WriteISRCtoMP3", 204, 1, 0},
    {"Setup", "MMCReadLocation", 205, 1, 0},
    {"Setup", "UpdateVideoMonitorDuringAudioObjectMove", 206, 1, 0},
    {"Setup", "BlueSyncPositionMarkerForMMCOnly", 207, 0, 0},
    {"Setup", "FloatPeakData", 208, 1, 0},
    {"Setup", "DisableScoreAntialiasing", 209, 0, 0},
    {"Sync", "SyncControlForRecordOnlyMode", 210, 2, kSettingSaved},
    {"Setup", "FileManager_MP3_With_Fraunhofer", 211, 1, 0},
    {"Setup", "FastRecordObjectUpdate", 212, 1, 0},
    {"Setup", "KeepTempoBeatPositionMarkers", 213, 0, 0},
    {"Factors", "EnableCorvelaneCFEditor", 214, 0, 0},
    {"Setup", "MainconceptVideoCapture", 215, 0, 0},
    {"Setup", "RemoteSettingAutoSave", 216, 0, 0},
    {"Factors", "MixerSnapShotSettings", 217, 0, kSettingSaved},
    {"Setup", "OpenOrCloseManagerWithShortcut", 218, 1, 0},
    {"Setup", "UserSpecificVstPluginsIni", 219, 0, 0},
    {"Setup", "SensibleVisualisationDisplay", 220, 0, kSettingSaved},
    {"Setup", "EnableNewTransientDetection", 221, 1, 0},
    {"Setup", "OptimizeForVisuallyImpaired", 222, 0, 0},
    {"Setup", "VstCancelHandling", 223, 1, 0},
    {"Setup", "TesselportUADHandling", 224, -1, 0},
    {"Setup", "TrackspeedForWaveProjects", 225, 1, 0},
    {"Setup", "ForceFloatingWindows", 226, 0, 0},
    {"Setup", "DisableMicroQuantize", 227, 0, 0},
    {"Setup", "FileManagerAutoRefresh", 228, 1, 0},
    {"Factors", "ShowObjectAutomationInTrackEditor", 229, 0, 0},
    {"Factors", "SupportMultiWorkspaceSetups", 230, 0, 0},
    {"Factors", "ShowCleaningSeDialogs", 231, 0, 0},
    {"Factors", "DisableFileDialogMultiSelectionHandling", 232, 0, 0},
    {"Setup", "EnableTesthostDsp", 233, 0, 0},
    {"Factors", "MixerSnapShotMethod", 234, 1, 0},
    {"Factors", "EnableWaveDrawingInZEZ", 235, 0, 0},
    {"Factors", "OldOeVstTransferMethod", 236, 0, 0},
    {"Setup", "SavePunchMarkerInWave", 237, 0, 0},
    {"Setup", "TesselportDetectPluginMessageBox", 238, 1, 0},
    {"Factors", "EnableManagerEnterShortcutHandling", 240, 2, 0},
    {"Setup", "ReadOnlySwitchAfterRecording", 241, 1, 0},
    {"Setup", "PassInvalidParameterHandler", 242, 0, 0},
    {"Setup", "SelectRecordedObjects", 243, 0, 0},
    {"Factors", "EnableGestureHandling", 244, 7, 0},
    {"Setup", "DisableYqtlcFastSorting", 245, 0, 0},
    {"Setup", "DisableYqtlcCrashHandler", 246, 0, 0},
    {"Setup", "UseBouncingTestSignals", 247, 0, 0},
    {"Setup", "EnableIrtLoudnessRangeCompressor", 248, 0, 0},
    {"Setup", "WritePeakFilesToo", 249, 1, 0},
    {"Setup", "RemoveReplacedClipStoreItem", 250, 1, 0},
    {"Setup", "AllHdpFilesInSubDirectory", 251, 0, 0},
    {"Factors", "DisableMixerKeys", 252, 0, 0},
    {"Factors", "MouseTimeMsForMinRangeLength", 253, -1, 0},
    {"Setup", "NetworkFileCaching", 254, 0, 0},
    {"Setup", "BufferedIO", 255, 0, 0},
    {"Setup", "TrackdBScaleDisplay", 256, 0, 0},
    {"Setup", "WatchfolderLockFileTest", 257, 1, 0},
    {"Setup", "OldFftFilter", 258, 0, 0},
    {"Setup", "OldMidiControllerDialog", 259, 0, 0},
    {"Setup", "CpuPeakmeter", 260, 0, 0},
    {"Setup", "Mp3SurroundSupport", 261, 0, 0},
    {"Setup", "VSTBufferClearing", 262, 0, 0},
    {"Setup", "AddTracksDontScroll", 263, 0, 0},
    {"Setup", "AddTracksDontSetActiveTrack", 264, 0, 0},
    {"Setup", "EjectCDAfterBurning", 265, 0, 0},
    {"Setup", "DDPExportEndQuantization", 266, 1, 0},
    {"Setup", "NoPlayStopForRecordPause", 267, 0, 0},
    {"Setup", "NoTrackSpeedForBouncing", 268, 0, 0},
    {"Setup", "NoTrackSpeedForCDBurning", 269, 0, 0},
    {"Setup", "StaticNewZEZDirectory", 270, 0, 0},
    {"Setup", "TrackAutoZoom", 271, 0, kSettingSaved},
    {"Setup", "KeyboardQuickView", 273, 0, 0},
    {"Factors", "OldDragNDropBehaviourInMixer", 274, 0, 0},
    {"Setup", "AutomationEndPoint", 275, 0, 0},
    {"Setup", "FreezeZEZWithCompleteTrack", 276, 0, 0},
    {"Setup", "CreateAutomationPointsForRangeDelete", 277, 1, 0},
    {"Setup", "VaripopupHighRange", 278, 1, 0},
    {"Setup", "DatabaseUnicodeFileHandling", 279, 1, 0},
    {"Effects", "ShowOldTimestretchAlgos", 280, 0, 0},
    {"Setup", "DockingAvoidTabbers", 281, 1, 0},
    {"Setup", "ForceDpiScaling", 282, -1, 0},
    {"Setup", "ForceDpiScalingArranger", 284, -1, 0},
    {"Factors", "MixerTransferAllFX", 283, -1, 0},
    {"Setup", "EverythingProtected", 285, 0, 0},
    {"Factors", "MinimalMixerScalePercent", 289, 20, 0},
    {"Factors", "ShowOldProjectVolumeDamping", 291, 0, 0},
    {"Factors", "ShowOldStyleBpmAdaption", 292, 0, 0},
    {"Setup", "DockingZOrderHandling", 293, 1, 0},
    {"Factors", "MarkerManagerKillFocusOnSelection", 294, 0, 0},
    {"Setup", "Lc1OfflineHandling", 295, 0, 0},
    {"Setup", "FxSystemDpiScaling", 296, -1, 0},
    {"Setup", "GdiSystemDpiScaling", 297, 1, 0},
    {"Setup", "AutomationEventInterval", 298, -1, 0},
    {"Factors", "MixerRightClickTrackInfo", 299, 0, 0},
    {"Factors", "CopyPasteWholeTracks", 300, 1, 0},
    {"Factors", "DockingFocusBehaviourTelvar", 301, 0, 0},
    {"Setup", "Use32BitVideoReader", 302, 0, 0},
    {"Factors", "OldMonoInputHandling", 303, 0, 0},
    {"Factors", "OldAutomationThinOut", 304, 0, 0},
    {"Factors", "EmptyMIDIEditorAfterObjectDeselecting", 305, 0, 0},
    {"Setup", "AsioBoostVista", 306, 13, 0},
    {"Setup", "OnyraPatcher", 307, 0, 0},
    {"Factors", "OldShowWaveProjectsAutomatically", 308, 0, 0},
    {"Factors", "NoFadesOnLoading", 309, 1, 0},
    {"Factors", "OldClipStoreEnterHandling", 310, 0, 0},
    {"Factors", "HwcScrubbByScrollKey", 311, 0, 0},
    {"Factors", "FxBrowserOptions", 312, -1, 0},
    {"Factors", "MIDI_Device_Detection_Plug_And_Play", 313, 1, 0},
    {"Factors", "RubberExchangePixelThreshold", 314, 20, 0},
    {"Factors", "MouseContextMenuOptions", 315, 5, 0},
    {"Factors", "ToggleKeyForDrawRubberMode", 316, 0, kSettingSaved},
    {"Factors", "UseLogarithmicVolumeCurves", 317, 1, 0},
    {"Factors", "DenormalisationCheck", 318, 1, 0},
    {"Factors", "CFEditorCenterPoint", 319, 1, 0},
    {"Factors", "MixerBusRecording", 320, 0, 0},
    {"Setup", "EnableInterleavedRecording", 321, 1, 0},
    {"Factors", "MIDI_Live_Recording_Drawing", 322, 1, 0},
    {"Factors", "UseShiftLatency", 323, 7, 0},
    {"Factors", "WaveColor_overlapping", 324, 50, 0},
    {"Factors", "SetupVSTiAddTracksAppend", 325, 0, 0},
    {"Factors", "VstProjectCompatiblityOptions", 326, 0, 0},
    {"Factors", "PluginWindowFollowsObject", 327, 1, 0},
    {"Factors", "MonitoringAdvanced", 328, 1, 0},
    {"Factors", "OldViewAllVertically", 329, 0, 0},
    {"Factors", "NoDirectMouseLinLog", 330, 0, kSettingSaved},
    {"Factors", "ObjectFreezeForARA", 331, 1, 0},
    {"Factors", "CreateStartEndPointForAutomation", 332, 1, 0},
    {"Factors", "ObjectAutomationInMainMenu", 333, 0, 0},
    {"Factors", "DefaultValueCenterChannelReduction", 334, 1, 0},
    {"AAF", "AAFExportConvertStereoInTwoTracks", 335, 1, 0},
    {"AAF", "AAFExportMacConform", 336, 1, 0},
    {"Factors", "RfXMLMarkerExport", 337, 0, 0},
    {"Factors", "PlayStartTSPSInitialisation", 338, 1, 0},
    {"Factors", "BatchWatchProcessUnknownExtensionAsWave", 339, 0, 0},
    {nullptr, nullptr, -1, 0, 0},
};
constexpr int32_t kSettingsRowCount = static_cast<int32_t>(sizeof(kSettingsBuiltIn) / sizeof(kSettingsBuiltIn[0]));

FactorSettingEntry g_SettingsRows[kSettingsRowCount];
// One reference per identifier; null for an identifier without a row and before loading.
FactorSettingEntry* g_SettingsIndex[kSettingIdCount];
std::atomic<bool> g_SettingsLoaded{false};

bool CopySettingsBuiltIn()
{
    for (int32_t i = 0; i < kSettingsRowCount; ++i)
        g_SettingsRows[i] = kSettingsBuiltIn[i];
    return true;
}
const bool g_SettingsRowsReady = CopySettingsBuiltIn();

// Values are single aligned words: readers on other threads see the old or the new value.
int32_t LoadSettingValue(const FactorSettingEntry& row)
{
    return std::atomic_ref<const int32_t>(row.value).load(std::memory_order_relaxed);
}
void StoreSettingValue(FactorSettingEntry& row, int32_t value)
{
    std::atomic_ref<int32_t>(row.value).store(value, std::memory_order_relaxed);
}


std::string g_SettingsProfileOverride;
MemIniInterface* g_SettingsMemoryProfile = nullptr;

constexpr int32_t kSettingsTextMax = 260;
constexpr int32_t kSettingEnableTesthostDsp = 233;
constexpr int32_t kSettingShowOldTimestretchAlgos = 280;
constexpr int32_t kSettingAsioBoostVista = 306;
constexpr int32_t kSettingPatcher = 307;
constexpr int32_t kSettingFxBrowserOptions = 312;
constexpr int32_t kSettingCriticalSectionSpin = 119;
constexpr int32_t kSettingsPerUserVersion = 12090;

// "%ld" of the original: optional white space and sign, then digits; anything else gives
// the default. Values beyond 32 bits are cut to the range rather than wrapped.
int32_t ParseSettingsLong(const char* text, int32_t def)
{
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text, &end, 10);
    if (end == text)
        return def;
    if (parsed > INT32_MAX)
        return INT32_MAX;
    if (parsed < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(parsed);
}
} // namespace

namespace halmora::model
{
void SetSettingsProgramProfile(const char* path) { g_SettingsProfileOverride = path ? path : ""; }

const char* SettingsProgramProfile()
{
    if (!g_SettingsProfileOverride.empty())
        return g_SettingsProfileOverride.c_str();
    return GetProgramPathStatic(89);
}

void SetSettingsMemoryProfile(MemIniInterface* profile) { g_SettingsMemoryProfile = profile; }
MemIniInterface* SettingsMemoryProfile() { return g_SettingsMemoryProfile; }

int32_t ReadSettingsInt(const char* file, const char* section, const char* key, int32_t def)
{
    const bool programProfile = !file || !*file;
    if (programProfile && g_SettingsMemoryProfile && g_SettingsMemoryProfile->IsLoaded())
        return g_SettingsMemoryProfile->GetInt(section, key, def);
    char defText[32];
    Format(defText, sizeof defText, "%ld", def);
    char text[kSettingsTextMax + 1] = {};
    // The profile path is taken into a local copy: the program-path buffer is shared.
    const std::string path = programProfile ? std::string(SettingsProgramProfile()) : std::string(file);
    GetPrivateProfileStringA(section, key, defText, text, kSettingsTextMax, path.c_str());
    return ParseSettingsLong(text, def);
}

void WriteSettingsInt(const char* file, const char* section, const char* key, int32_t value)
{
    char text[32];
    Format(text, sizeof text, "%ld", value);
    const std::string path = (!file || !*file) ? std::string(SettingsProgramProfile()) : std::string(file);
    WritePrivateProfileStringA(section, key, text, path.c_str());
}

void ResetSettingsTable()
{
    g_SettingsLoaded.store(false, std::memory_order_release);
    for (auto& entry : g_SettingsIndex)
        entry = nullptr;
    CopySettingsBuiltIn();
}
} // namespace halmora::model

const FactorSettingEntry* SettingsTableRows()
{
    (void)g_SettingsRowsReady;
    return g_SettingsRows;
}

bool IsSettingsTableLoaded() { return g_SettingsLoaded.load(std::memory_order_acquire); }

int32_t GetFactorSetting(int32_t id)
{
    if (!g_SettingsLoaded.load(std::memory_order_acquire))
        return id == kSettingCriticalSectionSpin ? 4000 : 0;
    if (id < 0 || id >= kSettingIdCount)
        return 0;
    const FactorSettingEntry* row = g_SettingsIndex[id];
    return row ? LoadSettingValue(*row) : 0;
}

int32_t SetFactorSetting(int32_t id, int32_t value)
{
    if (id < 0 || id >= kSettingIdCount || !g_SettingsLoaded.load(std::memory_order_acquire))
        return 0;
    FactorSettingEntry* row = g_SettingsIndex[id];
    if (!row)
        return 0;
    StoreSettingValue(*row, value);
    if (row->flags & kSettingSaved)
        row->flags |= kSettingChanged;
    OnFactorSettingChanged(id);
    return LoadSettingValue(*row);
}

FactorSettingEntry* FindSettingRow(int32_t id)
{
    for (FactorSettingEntry* row = g_SettingsRows; row->key; ++row)
    {
        if (row->id == id)
            return row;
    }
    return nullptr;
}

int32_t FindSettingIdByKey(const char* key)
{
    if (!key)
        return -1;
    for (const FactorSettingEntry* row = g_SettingsRows; row->key; ++row)
    {
        if (strcasecmp(row->key, key) == 0)
            return row->id;
    }
    return -1;
}

void LoadSettingsTable(const char* perUserFile, int32_t profileVersion)
{
    // The loader reports bad text once per start; the default stays.
    using halmora::model::ReadCheckedInt;
    g_SettingsLoaded.store(false, std::memory_order_release);
    for (auto& entry : g_SettingsIndex)
        entry = nullptr;
    for (FactorSettingEntry* row = g_SettingsRows; row->key; ++row)
    {
        int32_t value = LoadSettingValue(*row);
        if (row->flags & kSettingPerUser)
        {
            // The engine counts lived in the program profile before version 12090: carry the
            // old value over as the default of the per-user file.
            if ((row->id == 152 || row->id == 153) && profileVersion < kSettingsPerUserVersion)
                value = ReadCheckedInt(nullptr, row->section, row->key, value);
            value = ReadCheckedInt(perUserFile, row->section, row->key, value);
        }
        else
        {
            value = ReadCheckedInt(nullptr, row->section, row->key, value);
        }
        StoreSettingValue(*row, value);
        if (row->id >= 0 && row->id < kSettingIdCount)
            g_SettingsIndex[row->id] = row;
    }
    g_SettingsLoaded.store(true, std::memory_order_release);
}

void SaveChangedSettings(const char* perUserFile)
{
    for (const FactorSettingEntry* row = g_SettingsRows; row->key; ++row)
    {
        if ((row->flags & (kSettingSaved | kSettingChanged)) != (kSettingSaved | kSettingChanged))
            continue;
        const char* file = (row->flags & kSettingPerUser) ? perUserFile : nullptr;
        // Without a per-user file the row was read from the program profile, and goes back there.
        halmora::model::WriteSettingsInt(file, row->section, row->key, LoadSettingValue(*row));
    }
}

void OnFactorSettingChanged(int32_t id)
{
    switch (id)
    {
    case kSettingEnableTesthostDsp:
        if (!halmora::seams::Playback().isPlaying())
        {
            if (halmora::model::SetTestHostMode(GetFactorSetting(id) > 0))
                halmora::model::PostChange(
                    halmora::model::Change::OfView(nullptr, halmora::model::kViewTitle));
        }
        break;
    case kSettingAsioBoostVista:
        halmora::model::PostChange(halmora::model::Change::OfView(nullptr, halmora::model::kViewTitle));
        break;
    case kSettingPatcher:
    {
        halmora::model::PostChange(halmora::model::Change::OfView(nullptr, halmora::model::kViewTitle));
        const int32_t algos = GetFactorSetting(kSettingShowOldTimestretchAlgos);
        if (algos >= 0)
        {
            const int32_t updated = GetFactorSetting(id) != 0 ? (algos | 2) : (algos & ~2);
            SetFactorSetting(kSettingShowOldTimestretchAlgos, updated);
        }
        break;
    }
    case kSettingFxBrowserOptions:
        halmora::seams::Commands().rebuildHiddenCommandList();
        break;
    default:
        break;
    }
}
