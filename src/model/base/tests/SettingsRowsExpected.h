// The rows of the global settings table as the product documents them, by identifier:
// identifier, section, key, default, storage ("saved", "saved, per-user" or empty), one row a
// line, tab-separated. The table test checks the program's table against this text.
#pragma once

namespace halmora::model::test
{
inline constexpr const char kExpectedSettingsRows[] = R"(
0	Factors	DisableZoomOutAfterCDImport	0	
1	Factors	DisableMouseZoomOnGrid	0	saved
2	Setup	PunchModeFlashingType	1	
3	Setup	NoMuteSoloFades	0	
4	Setup	NoZLMMonitoringForPlaybackWhileRecording	0	
5	Factors	DisableDoubleClickZoom	1	saved
6	Factors	CFEditorRememberLastStepWidth	0	saved
7	Setup	NoScrubbingFades	0	
8	Setup	NoPlayStartStopFades	0	
9	Factors	JoggingScrubbToCursor	0	
10	Factors	VSTMaxBufferSize	-2	saved
11	Factors	VSTAutoBufferSize	256	saved
12	Factors	DirectXMaxBufferSize	0	saved
13	Factors	DirectXStartBufferSize	0	saved
14	Factors	CutWithOverlapZeroLikeCorvelane	0	
15	Factors	ToggleKeyForLinkOneTrack	75	saved
16	Factors	ToggleKeyForLinkAllTracks	76	saved
17	Factors	ToggleKeyForObjectMode	190	saved
18	Factors	ToggleKeyForRubberMode	189	saved
19	Factors	ToggleKeyForScrubbMode1	45	saved
20	Factors	ToggleKeyForScrubbMode2	96	saved
21	Factors	ToggleKeyForZoomMode	90	saved
22	Factors	ToggleKeyForChangeContent	163	saved
23	Factors	EnableOldStyleSymmetricZoombars	0	
24	Factors	EnableNewCrossFadeMouseHandling	0	
25	Factors	MouseWheelScrubbModeToggleKey	0	saved
26	Factors	MouseWheelScrubbPlaySpeed	250	
27	Factors	MouseWheelScrubbMaxPlaySpeed	1000	
28	Factors	MouseWheelScrubbSmoothSteps1	2	
29	Factors	MouseWheelScrubbSmoothSteps2	4	
30	Factors	HWControllerScrubbPlaySpeed	1000	
31	Factors	HWControllerScrubbMaxPlaySpeed	2000	
32	Factors	HWControllerScrubbSmoothSteps1	4	
33	Factors	HWControllerScrubbSmoothSteps2	4	
34	Factors	MouseWheelScrubbDelta	50	
35	Factors	MouseWheelScrubbDeltaMin	10	
36	Factors	HWControllerScrubbDelta	50	
37	Factors	HWControllerScrubbDeltaMin	10	
38	TrackBouncing	FreezeWithoutObjectVolume	0	saved
39	TrackBouncing	FreezeMonoToMono	0	saved
40	TrackBouncing	FreezeWithHandleLength	0	saved
41	TrackBouncing	ObjectAddSamples	0	saved
42	TrackBouncing	FreezeFormat	0	saved
43	Setup	NoAmpSim	1	
44	Factors	EnableRippleForChangeEnd	0	
45	Factors	EnableRippleForDeleteObject	1	
46	Setup	IndirectMidiThru	1	
47	Factors	DisableSetCursorBeforeRecordStart	0	
48	Setup	NoMuteDuringTrackspeedDiskOverload	0	
49	Setup	HighTrackspeedPriority	0	
50	Setup	UseDirectShowForAVI	0	
51	Setup	UseTOCPrinter	0	
52	Setup	IgnoreDataChunkSize	0	
53	Setup	SecondMMCPlayDontStop	0	
54	Setup	MMCLocateDuringPlay	0	
55	Setup	WriteProjectXML	0	
56	Setup	DisableDroppedASIOBufferHWDetection	1	
57	Setup	NoRewire	0	
58	Setup	DisableAsymmetricWaveform	0	
59	Factors	EnableOldTrackSpacing	1	
60	Factors	NoControlSpacePlaySelected	0	saved
61	Factors	UseHomeEndForSDSpecialMode	0	
62	Factors	NoSplitWithoutSelectedObjects	0	
63	Factors	OldShiftClickBehaviourInMixer	0	saved
64	Factors	EnableHalmoraCFEditorForVirtualWaveEditing	0	
65	Setup	SaveSurroundTransitions	0	
66	Setup	DisableIntelFFTforEQ	1	
67	Setup	Old24BitLargeWaveLoading	0	
68	Setup	EnableCMPosition	0	
69	Setup	OldFeetAndFramesMeasurement	0	
71	Factors	ToggleKeyForZoomModeWithoutShift	0	saved
72	Setup	UseMIDITimeStampForSync	0	
73	Setup	NoPunchMarkerOnRange	0	
74	Setup	OldTrackspeedFileOpen	0	
75	Setup	NoVideoFrameAlignedDrawing	0	
76	Setup	ManagerNoColoredItems	0	
77	Factors	VstAutomationYResolution	0	
78	Factors	ToggleKeyForSnapMode	0	saved
79	Factors	SoloVSTiFeedingMidiTracks	2	
80	Factors	DisableMixerFollowArranger	0	
81	Setup	NoAudioSyncForMTCOutput	0	
82	Factors	VolumeAutomationWYSIWYG	1	
83	Setup	MTC_OUT_Log_FrameStep	25	
84	Setup	AsioDirectMonitoringChannelRemapping	1	
85	Setup	ShowAlwaysAudioMarkerInSource	0	
86	Setup	MidiInDontReopenDevices	0	
87	Setup	MidiInDontUseSysex	1	saved
88	Factors	MixerMousewheelWithoutClick	1	
89	Setup	VstMultichannel	1	
90	Setup	AsioForce2ndDriverStart	0	
91	Factors	MultiTapSequenceKey	17	saved
92	Factors	ExtendedClipStoreRipple	1	
93	Setup	HideFileManager	0	
94	Setup	NoASIOBoost	0	saved
95	Setup	ShortASIODriverReset	0	
96	Setup	AsioDirectMonitoringPanningLaw	-6	
98	Setup	AsioPeriodicBufferSizeCheck	-1	
99	Setup	AsioEnableOldStyleVSTiMonitoring	1	
100	Setup	AsioQuickExclusivePunchinMonitoring	0	
101	Setup	AsioForceThreadOn2ndCPU	1	
102	Setup	EnableZEZAccessWarning	1	
103	Setup	EnableInvisibleEffectsObjectShortNames	0	
104	Setup	EnablePlaybackMultiCPU	-1	
105	Setup	DisableInplaceMonitoringVolume	0	
106	Factors	NextObjectBorderOnCurrentTrackOnly	1	
107	Setup	WriteFACTChunkFor24BitFiles	0	
108	Setup	DisableVstFrozenState	0	
109	Setup	DisableElasticAudioAdaptions	0	
110	Factors	LoadWaveAfterMixtoFile	0	
111	Factors	MidiEditorAlwaysApplyChanges	0	
112	Factors	VSTiNoteOffFlags	3	saved
113	Factors	NonChildPluginWindows	0	
114	Factors	ZezBatchExport	0	
115	Factors	EnableZoomHistory	1	
116	Factors	Mix2FileOnce	0	
117	Setup	IndirectAsioPost	2	
118	Factors	MaxMenuEntries	0	
119	Setup	CriticalSectionSpinCount	4000	
120	Setup	NewTempoMapMetronome	1	
121	Setup	MultiRoomsimDesynchronisation	2	
122	Factors	EnableVstKeyboardInput	9	
123	Factors	EDLSaveVersion	170	
124	Setup	DisableDroppedASIOBufferSWDetection	0	
125	Factors	QuantizeSyncMasterPlayStart	0	
126	Factors	LoopRangeMode	1	saved
127	Factors	EnableDoubleClickMuteExclusive	0	
128	Setup	VideoPriorityBoost	0	
129	Setup	AsioMemoryPreInit	2	
130	Factors	ForceAutomationModifier	-1	saved
131	Setup	RF64For4GB	0	
132	Setup	ClipstoreUndo	1	
133	Setup	AppMaster	0	
134	Factors	DisableMousecursorChanges	0	
135	Setup	MultiCPUExtension15100	111	
136	Effects	PitchDetectionMode	1	
137	Factors	ScaleVolumePanAutomationInReadMode	0	
138	Factors	EnableKeyboardExtensions	31	
139	Setup	StopObjectPluginsAfterLoading	1	
140	Factors	SmallMainMenu	0	
141	Factors	MarkSmallSelectedObjects	0	
142	Factors	NoPunchForRecordDialog	0	
143	Factors	ToggleObjectModes	1	
144	Setup	NoRF64	0	
145	Setup	NoLoopedSyncTimecode	0	
146	Setup	AllHdpFilesInOneDirectory	0	
147	Setup	AlwaysImportInterleavedFiles	0	
148	Setup	MMCStopStopsRecording	0	
149	Factors	NoTransportRecordTimeDisplay	0	
150	Factors	LinkMonitoringAndEconomy	0	
151	Setup	SilenceDetectionReleaseLength	32000	
152	Setup	MultiCpuMaxNumberForEconomyEngine	3	saved, per-user
153	Setup	MultiCpuMaxNumberForDuvuEngine	3	saved, per-user
154	Setup	DisableHyperThreadingTest	0	
155	Setup	EnableMultiBounceTests	0	
156	Setup	FastMMCResponse	1	
157	Setup	NoCueFileForCDBounce	0	
158	Factors	ToggleKeyForCutMode	0	saved
160	Factors	RestrictVstAutomationWriting	1	
161	Setup	SimpleMMCReadLocation	0	
162	Factors	DelayVstDialog	11	
163	Factors	CompressedViewForZooming	0	
164	Factors	GetObjectNameFromMetaData	1	
165	Factors	ObjectSelectionMethod	33	
166	Factors	TakeManagerCompatibility	0	
167	Factors	SmartDitherAutoBlackThreshold	-210	saved
168	Factors	BypassRecordDithering	1	
169	Setup	AllocateHighMemory	1	
170	Setup	NoChunksAtWaveEnd	0	
171	Setup	LargeTrackspeedBuffer	0	
172	Factors	OTonBorderOnCrossfades	0	
173	Factors	EnableSpectralView	1	
174	Factors	ShowInactivePlaylists	0	
175	Factors	ObjectEditorTransferAll	0	
176	Factors	AppendAuxBusses	0	
177	Factors	DockBarHandleRight	1	
178	Factors	DisableSystemOptionsFade	0	
179	Setup	UsePlaylistFolders	0	
180	Factors	ForceTspsResetAtPlayStart	0	
181	Effects	EnableResyntheseTSPS	1	
182	Setup	SyncTimerTest	0	
183	Setup	NoBWFExport	0	
184	Factors	MidiSoftSplit	0	
185	Setup	RewireSingleCPU	1	
186	Setup	ConfirmRecordEndDialogViaMMC	0	
187	Factors	MinimizeMixerLatency	1	
188	Setup	MoveCursorForMouseWheel	0	
189	Setup	Old24BitRecordWriting	0	
190	Factors	ResolvePathLinks	16	
191	Factors	FocusSwitchHandling	0	
192	Factors	VstGuiExtensions	19	
193	Setup	OldSaveWaveFileTime	0	
194	Setup	TemplateZEZSavesMarker	0	
195	Factors	TrackEditorExclusiveSections	0	
196	Factors	MidiEditorUndoStepOnOpen	0	
197	Setup	RemoveUnreadableTakeListEntries	1	
198	Factors	DrawLineMethod	1	
199	Factors	SubSampleMethod	0	
200	Factors	PeakResetMethod	1	
201	AAF	AAFImportAllowObjectAutomationCurves	1	
202	Setup	TimeDisplaySingleLine	0	
203	Setup	MMCReadLocationForRecording	1	
204	Setup	WriteISRCtoMP3	1	
205	Setup	MMCReadLocation	1	
206	Setup	UpdateVideoMonitorDuringAudioObjectMove	1	
207	Setup	BlueSyncPositionMarkerForMMCOnly	0	
208	Setup	FloatPeakData	1	
209	Setup	DisableScoreAntialiasing	0	
210	Sync	SyncControlForRecordOnlyMode	2	saved
211	Setup	FileManager_MP3_With_Fraunhofer	1	
212	Setup	FastRecordObjectUpdate	1	
213	Setup	KeepTempoBeatPositionMarkers	0	
214	Factors	EnableCorvelaneCFEditor	0	
215	Setup	MainconceptVideoCapture	0	
216	Setup	RemoteSettingAutoSave	0	
217	Factors	MixerSnapShotSettings	0	saved
218	Setup	OpenOrCloseManagerWithShortcut	1	
219	Setup	UserSpecificVstPluginsIni	0	
220	Setup	SensibleVisualisationDisplay	0	saved
221	Setup	EnableNewTransientDetection	1	
222	Setup	OptimizeForVisuallyImpaired	0	
223	Setup	VstCancelHandling	1	
224	Setup	TesselportUADHandling	-1	
225	Setup	TrackspeedForWaveProjects	1	
226	Setup	ForceFloatingWindows	0	
227	Setup	DisableMicroQuantize	0	
228	Setup	FileManagerAutoRefresh	1	
229	Factors	ShowObjectAutomationInTrackEditor	0	
230	Factors	SupportMultiWorkspaceSetups	0	
231	Factors	ShowCleaningSeDialogs	0	
232	Factors	DisableFileDialogMultiSelectionHandling	0	
233	Setup	EnableTesthostDsp	0	
234	Factors	MixerSnapShotMethod	1	
235	Factors	EnableWaveDrawingInZEZ	0	
236	Factors	OldOeVstTransferMethod	0	
237	Setup	SavePunchMarkerInWave	0	
238	Setup	TesselportDetectPluginMessageBox	1	
240	Factors	EnableManagerEnterShortcutHandling	2	
241	Setup	ReadOnlySwitchAfterRecording	1	
242	Setup	PassInvalidParameterHandler	0	
243	Setup	SelectRecordedObjects	0	
244	Factors	EnableGestureHandling	7	
245	Setup	DisableYqtlcFastSorting	0	
246	Setup	DisableYqtlcCrashHandler	0	
247	Setup	UseBouncingTestSignals	0	
248	Setup	EnableIrtLoudnessRangeCompressor	0	
249	Setup	WritePeakFilesToo	1	
250	Setup	RemoveReplacedClipStoreItem	1	
251	Setup	AllHdpFilesInSubDirectory	0	
252	Factors	DisableMixerKeys	0	
253	Factors	MouseTimeMsForMinRangeLength	-1	
254	Setup	NetworkFileCaching	0	
255	Setup	BufferedIO	0	
256	Setup	TrackdBScaleDisplay	0	
257	Setup	WatchfolderLockFileTest	1	
258	Setup	OldFftFilter	0	
259	Setup	OldMidiControllerDialog	0	
260	Setup	CpuPeakmeter	0	
261	Setup	Mp3SurroundSupport	0	
262	Setup	VSTBufferClearing	0	
263	Setup	AddTracksDontScroll	0	
264	Setup	AddTracksDontSetActiveTrack	0	
265	Setup	EjectCDAfterBurning	0	
266	Setup	DDPExportEndQuantization	1	
267	Setup	NoPlayStopForRecordPause	0	
268	Setup	NoTrackSpeedForBouncing	0	
269	Setup	NoTrackSpeedForCDBurning	0	
270	Setup	StaticNewZEZDirectory	0	
271	Setup	TrackAutoZoom	0	saved
273	Setup	KeyboardQuickView	0	
274	Factors	OldDragNDropBehaviourInMixer	0	
275	Setup	AutomationEndPoint	0	
276	Setup	FreezeZEZWithCompleteTrack	0	
277	Setup	CreateAutomationPointsForRangeDelete	1	
278	Setup	VaripopupHighRange	1	
279	Setup	DatabaseUnicodeFileHandling	1	
280	Effects	ShowOldTimestretchAlgos	0	
281	Setup	DockingAvoidTabbers	1	
282	Setup	ForceDpiScaling	-1	
283	Factors	MixerTransferAllFX	-1	
284	Setup	ForceDpiScalingArranger	-1	
285	Setup	EverythingProtected	0	
289	Factors	MinimalMixerScalePercent	20	
290	Setup	DisableTempoAutomationAdaptions	0	
291	Factors	ShowOldProjectVolumeDamping	0	
292	Factors	ShowOldStyleBpmAdaption	0	
293	Setup	DockingZOrderHandling	1	
294	Factors	MarkerManagerKillFocusOnSelection	0	
295	Setup	Lc1OfflineHandling	0	
296	Setup	FxSystemDpiScaling	-1	
297	Setup	GdiSystemDpiScaling	1	
298	Setup	AutomationEventInterval	-1	
299	Factors	MixerRightClickTrackInfo	0	
300	Factors	CopyPasteWholeTracks	1	
301	Factors	DockingFocusBehaviourTelvar	0	
302	Setup	Use32BitVideoReader	0	
303	Factors	OldMonoInputHandling	0	
304	Factors	OldAutomationThinOut	0	
305	Factors	EmptyMIDIEditorAfterObjectDeselecting	0	
306	Setup	AsioBoostVista	13	
307	Setup	OnyraPatcher	0	
308	Factors	OldShowWaveProjectsAutomatically	0	
309	Factors	NoFadesOnLoading	1	
310	Factors	OldClipStoreEnterHandling	0	
311	Factors	HwcScrubbByScrollKey	0	
312	Factors	FxBrowserOptions	-1	
313	Factors	MIDI_Device_Detection_Plug_And_Play	1	
314	Factors	RubberExchangePixelThreshold	20	
315	Factors	MouseContextMenuOptions	5	
316	Factors	ToggleKeyForDrawRubberMode	0	saved
317	Factors	UseLogarithmicVolumeCurves	1	
318	Factors	DenormalisationCheck	1	
319	Factors	CFEditorCenterPoint	1	
320	Factors	MixerBusRecording	0	
321	Setup	EnableInterleavedRecording	1	
322	Factors	MIDI_Live_Recording_Drawing	1	
323	Factors	UseShiftLatency	7	
324	Factors	WaveColor_overlapping	50	
325	Factors	SetupVSTiAddTracksAppend	0	
326	Factors	VstProjectCompatiblityOptions	0	
327	Factors	PluginWindowFollowsObject	1	
328	Factors	MonitoringAdvanced	1	
329	Factors	OldViewAllVertically	0	
330	Factors	NoDirectMouseLinLog	0	saved
331	Factors	ObjectFreezeForARA	1	
332	Factors	CreateStartEndPointForAutomation	1	
333	Factors	ObjectAutomationInMainMenu	0	
334	Factors	DefaultValueCenterChannelReduction	1	
335	AAF	AAFExportConvertStereoInTwoTracks	1	
336	AAF	AAFExportMacConform	1	
337	Factors	RfXMLMarkerExport	0	
338	Factors	PlayStartTSPSInitialisation	1	
339	Factors	BatchWatchProcessUnknownExtensionAsWave	0	
)";
} // namespace halmora::model::test
