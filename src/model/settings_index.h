// Fixed indices into the process-wide Settings array.
//
// Every score-wide value, option switch, per-part table and much of the
// editor's and player's working state lives at a fixed index of Settings.
// Option switches hold 0 or 1 and toggle as |value - 1|; several are stored
// inverted, and their names say which state 1 means.
#pragma once

namespace lumi::S {

constexpr int Size = 1701;

// Per-part and per-channel tables (parts 0..20, at most 16 used).
constexpr int BeatAccentBase = 320;
constexpr int PartProgramBase = 360;
constexpr int DrumFlagBase = 700;
constexpr int PartWaitBase = 740;
constexpr int PartLevelBase = 940;
constexpr int StaffGroupBase = 1148;
constexpr int ChannelPanBase = 1070;
constexpr int PageSetupBase = 1180;
constexpr int BeatAccent(int k) { return BeatAccentBase + k; }
constexpr int PartProgram(int p) { return PartProgramBase + p; }
constexpr int DrumFlag(int p) { return DrumFlagBase + p; }
constexpr int PartWait(int p) { return PartWaitBase + p; }
constexpr int PartLevel(int p) { return PartLevelBase + p; }
constexpr int StaffGroup(int p) { return StaffGroupBase + p; }
constexpr int ChannelPan(int c) { return ChannelPanBase + c; }
constexpr int PageSetup(int i) { return PageSetupBase + i; }

// Page-setup block; switches 1180..1191 are stored inverted (0 = box ticked).
constexpr int LineTextsHidden = 1180;
constexpr int LineNumbersHidden = 1181;
constexpr int HideInstrumentNames = 1182;
constexpr int HideBarNumbers = 1183;
constexpr int MetreHidden = 1184;
constexpr int PageNumbersOff = 1185;
constexpr int TitleHidden = 1186;
constexpr int CreditsHidden = 1187;
constexpr int TempoHidden = 1188;
constexpr int HideKey = 1189;
constexpr int EmptyBarFilterOff = 1190;
constexpr int MetreChangeSwitch = 1191;
constexpr int LineTextOffsetY = 1194;
constexpr int LineTextOffsetX = 1195;
constexpr int PageOffsetA = 1196;
constexpr int PageOffsetB = 1197;
constexpr int HeaderY = 1201;
constexpr int HeaderX = 1202;
constexpr int DashSpacing = 1203;
constexpr int LinesPerPage = 1204;
constexpr int PaperSize = 1211;
constexpr int LyricsOff = 1119;

// Score, metre and view.
constexpr int FirstVisibleRow = 61;
constexpr int LastLine = 62;
constexpr int FileHeaderValue = 229;
constexpr int Tempo = 299;
constexpr int OctaveRegister = 380;
constexpr int BeatsPerBar = 412;
constexpr int BeatUnit = 413;
constexpr int VoiceCount = 451;
constexpr int Modified = 793;
constexpr int ScoreKey = 1117;
constexpr int MarkerCount = 1137;
constexpr int GroupBarsNotJoined = 1229;
constexpr int ConsecutiveLines = 1237;
constexpr int TextBoxesFixed = 1223;

// Option switches and adjustments.
constexpr int DiscardRunSettings = 351;
constexpr int ExtraGuideLines = 354;
constexpr int VelocityFactor = 400;
constexpr int AccentAdjust = 782;
constexpr int FermataAdjust = 783;
constexpr int HideControlMarks = 922;
constexpr int GateAdjust = 923;
constexpr int GateFactor = 924;
constexpr int StaccatoAdjust = 925;
constexpr int StaccatoFactor = 926;
constexpr int FineAdjustKind = 927;
constexpr int ClefAddManual = 928;
constexpr int ProtectMode = 929;
constexpr int InsertDeleteCount = 930;
constexpr int FollowOff = 980;
constexpr int SoundFollowOff = 1003;
constexpr int HideGuideDashes = 1005;
constexpr int RulerShown = 1006;
constexpr int AutoFlip = 1007;
constexpr int BeamPassesMany = 1019;
constexpr int BeamColourOption = 1020;
constexpr int OptimiseMemory = 1021;
constexpr int CoverShownOff = 1023;
constexpr int MarqueeInterval = 1028;
constexpr int BeamStyleHorizontal = 1030;
constexpr int PageSwitchOff = 1108;
constexpr int DurationCheck = 1126;
constexpr int SafetyOff = 1129;
constexpr int ScrollMode = 1130;
constexpr int BarsPerLine = 1136;
constexpr int InstantConvert = 1170;
constexpr int CursorKeysOnly = 1173;
constexpr int ChordStacking = 1174;
constexpr int CompactSpacing = 1224;
constexpr int MidScoreMetreOff = 1231;
constexpr int SlideSelectOff = 1233;
constexpr int PaletteFlag0 = 1238;
constexpr int AutoGroupOff = 1247;
constexpr int BarDurationCheck = 1600;
constexpr int JukeboxStopOnExit = 1109;

// Editor, clipboard and undo state.
constexpr int CursorPatchX = 23;
constexpr int CursorPatchY = 24;
constexpr int CursorPatchInvalid = 25;
constexpr int GroupEndColumn = 34;
constexpr int GroupEndRow = 35;
constexpr int GroupEndLine = 36;
constexpr int CurrentTool = 200;
constexpr int BlockSelectState = 202;
constexpr int BlockStartColumn = 213;
constexpr int BlockStartRow = 214;
constexpr int BlockStartLine = 215;
constexpr int BlockEndColumn = 203;
constexpr int BlockEndRow = 204;
constexpr int BlockEndLine = 205;
constexpr int PasteState = 217;
constexpr int EditColumn = 218;
constexpr int EditRow = 219;
constexpr int EditLine = 221;
constexpr int ShiftAmount = 227;
constexpr int TupletMarkState = 230;
constexpr int SlurMarkState = 235;
constexpr int SystemBracketState = 236;
constexpr int SpanMarkState = 237;
constexpr int TieMarkState = 939;
constexpr int SpanStartRow = 933;
constexpr int SpanStartLine = 937;
constexpr int SpanStartColumn = 938;
constexpr int PreviewDone = 461;
constexpr int GraceNoteColumn = 1146;
constexpr int GraceNoteLine = 1147;
constexpr int PickJoinPoint = 913;
constexpr int ClipKind = 968;
constexpr int MoveModeD = 983;
constexpr int MoveModeE = 985;
constexpr int TextLineDeleteMode = 987;
constexpr int TextLineInsertMode = 989;
constexpr int ClearSelectionPending = 1004;
constexpr int SelectionBoxExtra = 1011;
constexpr int AutoBeamRangeState = 1012;
constexpr int AutoBeamStartColumn = 1013;
constexpr int AutoBeamLine = 1015;
constexpr int AutoBeamEndColumn = 1016;
constexpr int AutoBeamEndLine = 1018;
constexpr int AutoBeamStartRow = 1014;
constexpr int AutoBeamEndRow = 1017;
// The live converter's join point, picked by a click: column, row, line.
constexpr int JoinPointColumn = 912;
constexpr int JoinPointRow = 911;
constexpr int JoinPointLine = 910;
// 1: every click first makes room with the all-parts insert, then edits.
constexpr int InsertMode = 1246;
constexpr int ExitRequested = 1022;
constexpr int ToolMode = 1031;
constexpr int ShiftVariant = 1138;
constexpr int UndoOldest = 660;
constexpr int UndoMark = 663;
constexpr int UndoIndex = 666;
constexpr int RedoIndex = 667;

// Playback state.
constexpr int PlaySnapshotCount = 8;
constexpr int OctaveShift = 408;
constexpr int SelectedVoice = 671;
constexpr int SnapshotInterval = 1105;
constexpr int PlayStepCounter = 973;
constexpr int SnapshotSlot = 975;
constexpr int RestoreRequest = 977;
constexpr int PlayStarted = 978;
constexpr int PauseState = 981;
constexpr int PlayState = 1002;
constexpr int PlayerRunning = 1141;

// On-screen keyboard, live converter and jukebox.
constexpr int JukeboxUseSndPlay = 2;
constexpr int KeyboardLayout = 6;
constexpr int ConverterClefChoice = 201;
constexpr int JukeboxSongIndex = 231;
constexpr int KeyboardTranspose = 384;
constexpr int ConverterVoice = 468;
constexpr int ConverterVoiceCount = 473;
constexpr int LastClefKey = 785;
constexpr int JukeboxMode = 791;  // the pictures' scrolling slowness, 1..10
constexpr int JukeboxPage = 3;
constexpr int JukeboxMciOpen = 232;
constexpr int JukeboxLoopPlay = 300;
constexpr int JukeboxFullScreen = 786;
constexpr int JukeboxKeySum = 787;
constexpr int JukeboxSkinMode = 792;
constexpr int JukeboxIndexSet = 917;
constexpr int JukeboxBlink = 918;
constexpr int JukeboxMarkedSong = 920;
constexpr int JukeboxPlaylistMode = 995;
constexpr int JukeboxPlaylistNumber = 996;
constexpr int KeyboardVolume = 795;
constexpr int KeyboardTempo = 796;
constexpr int AccompDrumNote = 797;
constexpr int KeyboardVolumeFactor = 907;
constexpr int AccompOff = 915;
constexpr int ConverterSpacing = 916;
constexpr int AccompMetre = 998;
constexpr int KeyTarget = 1118;

// Program shell.
constexpr int MarqueeOffset = 1024;
constexpr int MarqueeWidth = 1025;
constexpr int MarqueeTipIndex = 1026;
constexpr int MarqueeTextLength = 1027;
constexpr int TipsDownloaded = 1125;
constexpr int RunningFlag = 1127;
constexpr int AutosaveTicks = 1128;

// Playback and export compilers.
constexpr int PickupState = 453;   // 1 no bar sign met yet in the part, 2 compile the line again, 0 done
constexpr int PickupStart = 454;   // the beat position at which the line is compiled again
constexpr int SegnoState = 465;    // the live player's and the MIDI writer's segno state
constexpr int StartJumpCount = 1226;  // jumps back to the start of the score, kept by the player and writer
constexpr int DsJumpCount = 1227;
constexpr int DcJumpCount = 1228;

}  // namespace lumi::S
