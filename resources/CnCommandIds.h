// Command numbers: the ids of menu items, accelerators, toolbar buttons and the commands the
// windows post to each other. The resource library's menus, accelerators and prompt strings
// (a command's prompt is the string of the same number) are defined under these numbers;
// code names them only through this header.
#pragma once

namespace CnCmd {
// ---- Framework commands -------------------------------------------------------------------
inline constexpr int FileNew = 57600;
inline constexpr int FileOpen = 57601;  // its string is the title of the open dialog
inline constexpr int PageSetup = 57605;
inline constexpr int PrintSetup = 57606;
inline constexpr int PrintFirst = 57607;  // print, direct print and print preview
inline constexpr int PrintDirect = 57608;
inline constexpr int PrintLast = 57609;
inline constexpr int FileMruFirst = 57616;
inline constexpr int FileMruLast = 57631;
inline constexpr int Delete = 57632;
inline constexpr int Copy = 57634;
inline constexpr int Cut = 57635;
inline constexpr int Paste = 57637;
inline constexpr int SelectAll = 57642;
inline constexpr int Undo = 57643;
inline constexpr int About = 57664;
inline constexpr int AppExit = 57665;
inline constexpr int HelpTopics = 57667;
inline constexpr int ContextHelp = 57669;
inline constexpr int NextPane = 57680;
inline constexpr int PreviousPane = 57681;
// The print preview's keys.
inline constexpr int PreviewClose = 58112;
inline constexpr int PreviewNext = 58114;
inline constexpr int PreviewPrevious = 58115;
// The printer page of the printer set-up, as the system menu asks for it (the number is
// FileNew's).
inline constexpr int PrinterPage = 0xE100;

// ---- Layout view and its tools ------------------------------------------------------------
inline constexpr int CancelInPlace = 32768;
inline constexpr int CopyFormat = 32809;
inline constexpr int EditProperties = 32901;
inline constexpr int EditPropertiesNoDialog = 32902;
inline constexpr int ChangeImage = 32910;
inline constexpr int TextTransform = 32911;
inline constexpr int Command32913 = 32913;  // handled with no action: the entry keeps the item available
inline constexpr int AutoLengthGrip = 32915;
inline constexpr int RectangleShape = 32923;  // for a rectangle-shaped rectangle object only
inline constexpr int RectOrPolyShape = 32925;
inline constexpr int EditBackground = 33205;
inline constexpr int OutsideLabel = 33208;
inline constexpr int ArrangeFirst = 33350;  // key "+"
inline constexpr int ArrangeLast = 33353;   // key "-"
inline constexpr int NextObject = 33360;
inline constexpr int PreviousObject = 33361;
inline constexpr int OpenLink = 33503;
inline constexpr int SelectTool = 34001;
inline constexpr int HorzTextTool = 34010;  // tool type 8
inline constexpr int VertTextTool = 34011;  // tool type 9
inline constexpr int TextTool = 34012;
inline constexpr int DrawTool1 = 34020;   // tool type 1 (key L)
inline constexpr int DrawTool2 = 34021;   // tool type 2 (key R)
inline constexpr int DrawTool3 = 34022;   // tool type 3 (key N)
inline constexpr int DrawTool4 = 34023;   // tool type 4 (keys C and E)
inline constexpr int DrawTool6 = 34024;   // tool type 6 (key P)
inline constexpr int DrawTool5 = 34025;   // tool type 5 (key O)
inline constexpr int DrawTool7 = 34026;   // tool type 7 (key F)
inline constexpr int Translate1 = 34210;  // the two translation servers
inline constexpr int Translate2 = 34211;
inline constexpr int TipMessage = 35000;
inline constexpr int ObjectFirst = 36000;  // the commands objects handle themselves
inline constexpr int ObjectLast = 39999;
inline constexpr int Trimming = 36250;

// ---- Layout document -----------------------------------------------------------------------
inline constexpr int BackgroundTheme = 34100;  // "(None)"; the themes of the set follow from 34101
inline constexpr int BackgroundThemeLast = 34199;
inline constexpr int ThemeFormat = 34300;  // "Normal Format"; the themes of the set follow from 34301
inline constexpr int ThemeFormatLast = 34399;
inline constexpr int DetectMedia = 35010;
inline constexpr int CheckMediaAndTell = 35011;  // the media worker tells when it finds none
inline constexpr int CheckMediaNow = 35012;
inline constexpr int ReapplyMedia = 35014;

// ---- Image objects -------------------------------------------------------------------------
inline constexpr int Brighter = 36200;
inline constexpr int Darker = 36201;
inline constexpr int MoreContrast = 36202;
inline constexpr int LessContrast = 36203;
inline constexpr int ImageEffects = 36204;  // the "Effects" submenu entry
// The effects; an image stores the effect as its command number.
inline constexpr int EffectNone = 36211;
inline constexpr int EffectMonochrome = 36212;
inline constexpr int EffectGreyscale = 36213;
inline constexpr int EffectSepia = 36214;
inline constexpr int EffectInvert = 36215;
inline constexpr int EffectWatermark = 36216;
inline constexpr int EffectPhoto = 36217;

// ---- Montage objects -----------------------------------------------------------------------
inline constexpr int WrinklesNone = 36300;
inline constexpr int WrinklesForehead = 36301;
inline constexpr int WrinklesEyes = 36302;
inline constexpr int WrinklesMouth = 36303;
inline constexpr int WrinklesAll = 36304;
inline constexpr int PartStandard = 36310;
inline constexpr int PartNarrower = 36311;
inline constexpr int PartWider = 36312;
inline constexpr int PartShorter = 36313;
inline constexpr int PartTaller = 36314;
inline constexpr int PartVariations = 36320;
inline constexpr int PartBothSides = 36321;

// ---- Application -----------------------------------------------------------------------
inline constexpr int TextToolbar = 32792;
inline constexpr int AutoFormat = 32800;  // handled with no action
inline constexpr int UseLabelList = 32806;
inline constexpr int Command32807 = 32807;  // handled with no action
inline constexpr int SupportSite = 33501;   // the web pages: the support site and the product page
inline constexpr int ProductPage = 33502;
inline constexpr int LessonPage = 33504;  // the how-to pages
inline constexpr int AboutPage = 33505;
inline constexpr int Command34201 = 34201;  // always disabled
inline constexpr int OpeningDialog = 35001;
inline constexpr int DeleteLayout = 36218;  // the layout tree's Delete
inline constexpr int Command33012 = 33012;  // the tools' "G" key: passed on to the main window
inline constexpr int ZoomDialog = 33016;
inline constexpr int RefreshViews = 33017;
inline constexpr int SelectLayout = 33326;  // also the undo tag of a layout style
inline constexpr int ZoomOneToOne = 33370;
inline constexpr int ZoomIn = 33371;
inline constexpr int ZoomOut = 33372;
inline constexpr int CheckMedia = 41002;
inline constexpr int UserInformation = 41003;
inline constexpr int TreeBack = 41020;
inline constexpr int TreeForward = 41021;
inline constexpr int ImportLayout = 41030;
inline constexpr int EditLayout = 41031;
inline constexpr int Options = 41040;
inline constexpr int RefreshTree = 41041;
inline constexpr int FontName = 41201;
inline constexpr int Bold = 41203;
inline constexpr int Italic = 41204;
inline constexpr int AlignLeft = 41210;
inline constexpr int AlignCentre = 41211;
inline constexpr int AlignRight = 41212;
inline constexpr int AlignJustify = 41213;
inline constexpr int AlignEqual = 41214;
inline constexpr int AlignTop = 41215;
inline constexpr int AlignMiddle = 41216;
inline constexpr int AlignBottom = 41217;

// ---- Database grid and record form ---------------------------------------------------------
inline constexpr int ShowInContactsFrame = 33106;  // what the grid and the form send their frame
inline constexpr int FindAlso = 33313;
inline constexpr int FirstRecord = 40100;
inline constexpr int PreviousRecord = 40101;
inline constexpr int NextRecord = 40102;
inline constexpr int LastRecord = 40103;
inline constexpr int Find = 40104;
inline constexpr int Sort = 40109;
inline constexpr int SortAscending = 40110;
inline constexpr int SortDescending = 40111;
inline constexpr int ShowInContacts = 40112;
inline constexpr int Filter = 40125;
inline constexpr int CancelFilter = 40126;
inline constexpr int ToggleFilter = 40127;
inline constexpr int NewRecord = 40129;
inline constexpr int DeleteRecord = 40130;
inline constexpr int MarkOn = 40135;
inline constexpr int MarkOff = 40136;
inline constexpr int MarkInvert = 40137;
inline constexpr int MarkAllOn = 40138;
inline constexpr int MarkAllOff = 40139;

// ---- Address book ------------------------------------------------------------------------
inline constexpr int FirstIndexTab = 3776;  // the index bar's tabs, one a letter
inline constexpr int OtherIndexTab = 3809;  // the last tab: entries that begin with none of the others
inline constexpr int ContactForm = 40107;
inline constexpr int NewContact = 40200;
inline constexpr int EditContact = 40201;
inline constexpr int DeleteContact = 40202;
inline constexpr int BackupContacts = 40203;
inline constexpr int RestoreContacts = 40204;
inline constexpr int AdjustPhoto = 40210;
inline constexpr int DeletePhoto = 40211;
inline constexpr int FormPrevious = 40301;  // the contact form's bar
inline constexpr int FormNext = 40302;
inline constexpr int FormNewContact = 40303;
inline constexpr int FormDeleteContact = 40304;
inline constexpr int FormImage = 40305;
inline constexpr int ImageFromFile = 40306;
inline constexpr int ImageFromCamera = 40307;
inline constexpr int FormSaveClose = 40308;
inline constexpr int ImportCsv = 40400;
inline constexpr int ImportOutlook = 40401;
inline constexpr int ExportCsv = 40402;
inline constexpr int FirstBook = 40403;  // the five address books, in order
inline constexpr int BusinessBook = 40404;
inline constexpr int OtherBook1 = 40405;
inline constexpr int OtherBook2 = 40406;
inline constexpr int LastBook = 40407;
inline constexpr int DeleteKey = 40415;
inline constexpr int SelectDisplayedFields = 40420;
inline constexpr int InvertSelection = 41010;
}  // namespace CnCmd
