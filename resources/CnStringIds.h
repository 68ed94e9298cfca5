// String numbers of the string table that more than one place of the program loads. A
// command's prompt is the string of the command's number (CnCommandIds.h).
#pragma once

namespace CnStr {
inline constexpr int RegistryKey = 110;
inline constexpr int ProfileName = 111;
inline constexpr int DocumentTemplate = 128;  // the application title, then the layout document's names
inline constexpr int Object = 1166;
inline constexpr int ArrangeText = 1175;  // "Arrange Text"
inline constexpr int CalendarTypeName = 1178;  // "Calendar"
inline constexpr int NormalFormat = 1255;
inline constexpr int Auto = 1256;
inline constexpr int SupportUrl = 1260;
inline constexpr int None = 1307;  // "(None)"
inline constexpr int DriverDamaged = 1311;
inline constexpr int CannotSaveObjects = 1351;
inline constexpr int ObjectsLeftOut = 1352;
// Before a print on media other than the layout's: the question and the media's names.
inline constexpr int MediaMismatch = 1361;
// The same when the printer's answer gave no media and its description stands in for it.
inline constexpr int MediaMismatchDescribed = 1393;
inline constexpr int MediaLabels = 1362;
inline constexpr int MediaRoundLabels = 1363;
inline constexpr int MediaTape = 1364;
inline constexpr int JobRefused = 1365;  // the printer and the reason a job carries
inline constexpr int SymbolBudget = 1366;       // a layout refused for the size of its barcodes
inline constexpr int SymbolBudgetCount = 1367;  // a layout refused for its number of barcodes; %1 how many it holds
inline constexpr int MediaNotListed = 1368;  // the loaded media, which the printer's model does not list
inline constexpr int MergedValueTooLong = 1369;  // a record refused for a value; %1 the field, %2 the bound
inline constexpr int PictureBudget = 1371;       // a layout refused for the pixels of its pictures
inline constexpr int UnusablePicture = 1388;     // a layout refused for a picture's format; %1 the picture
inline constexpr int DrawingStopped = 1373;      // a page whose drawing passed its bound: shown in part, not printed
inline constexpr int DrawingShownInPart = 1374;  // the same on the screen, where drawing costs more than in print
inline constexpr int TextBudget = 1383;          // a layout refused for the text it lays out
inline constexpr int PrintServiceSilent = 1385;  // why a print did not start: the scheduler does not answer
inline constexpr int PrinterSilent = 1391;       // why a print failed: the printer reached directly does not answer
inline constexpr int PrintRefused = 1392;        // why a print failed: %1 the destination's reason for refusing it
// A layout refused for passing a bound of a read; %1 the bound.
inline constexpr int ObjectBound = 1394;    // its objects, in groups and cells too
inline constexpr int CellBound = 1395;      // the cells of its tables
inline constexpr int BodySizeBound = 1396;  // the size its body unpacks to, in MB
// A layout not opened or saved for want of a working folder in the temporary folder.
inline constexpr int NoWorkingFolder = 1398;
// The address fields a layout's merge fields bind to, in two parts.
inline constexpr int AddressFields1 = 1465;
inline constexpr int AddressFields2 = 1466;
inline constexpr int MyTemplates = 1502;
inline constexpr int NotEnoughMemory = 6001;
inline constexpr int UnreadablePicture = 6030;
inline constexpr int FileNotOpened = 6301;
inline constexpr int SpecialTape = 12157;  // the special-tape suffix of a printer's name
inline constexpr int DefaultSingleByteFace = 14004;
inline constexpr int DefaultMultiByteFace = 14005;
// The lowest and highest digit, the blank, and the lowest and highest upper-case and
// lower-case letter of numbering.
inline constexpr int RangeLowestDigit = 14020;
inline constexpr int RangeHighestDigit = 14021;
inline constexpr int RangeBlank = 14022;
inline constexpr int RangeLowestUpper = 14023;
inline constexpr int RangeHighestUpper = 14024;
inline constexpr int RangeLowestLower = 14025;
inline constexpr int RangeHighestLower = 14026;
inline constexpr int FormatMismatch = 17630;
inline constexpr int AllSearched = 17634;
inline constexpr int FieldRequired = 17705;
inline constexpr int SourceCells = 17713;  // a data source refused for its cells; %1 the bound
inline constexpr int SourceText = 17714;   // a data source refused for its characters; %1 the bound
inline constexpr int ContactFileDamaged = 17821;
inline constexpr int DeleteQuestion = 17824;
inline constexpr int ContactColumns = 20225;  // the contact table's column names
inline constexpr int BookNames = 20226;
inline constexpr int IndexTabs = 20228;
inline constexpr int DisplayMap = 20229;  // display field to column
inline constexpr int ColumnTypes = 20230;
inline constexpr int OutlookFields1 = 20231;
inline constexpr int OutlookFields2 = 20232;
inline constexpr int OutlookFields3 = 20233;
inline constexpr int OutlookPositions = 20234;
inline constexpr int RestoreWarning = 40430;
inline constexpr int AppName = 57344;
inline constexpr int IdleMessage = 57345;
inline constexpr int SaveAsTitle = 61441;
inline constexpr int AllFiles = 61442;
inline constexpr int Untitled = 61443;
inline constexpr int FailedToOpen = 61697;
inline constexpr int FailedToSave = 61698;
inline constexpr int AskToSave = 61699;
inline constexpr int BadFormat = 61877;
}  // namespace CnStr
