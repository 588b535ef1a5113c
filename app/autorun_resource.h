// The message table: the user-visible texts and most CD document paths,
// addressed by number. Windows-1252 text; "\n\r" in a text is a line feed
// followed by a carriage return.
#pragma once

#include <string>
#include <string_view>

namespace veridon {

enum ResId : int {
  resCheckingGenuineCd = 64736,     // progress window caption
  resNeedAdobeReader = 64737,       // defective-CD window, txtProblems
  resDefectiveMessage = 64738,      // defective-CD window, the long message
  resCdDefectiveHeading = 64739,
  resCdDefectiveCaption = 64740,
  resErrInstallAcrobat = 64741,
  resErrPrintOrderForm = 64742,
  resErrCloseWindow = 64743,
  resThemeSearchTitle = 64744,
  resThemeDescriptionHeading = 64745,
  resMatchingProclamations = 64746,
  resFullTextSearchTitle = 64747,
  resDataFolder = 64748,            // "05_Veridon"
  resThemeBookletsFolder = 64749,   // "\Theme Booklets\"
  resAllProclamationsFile = 64750,  // "All Proclamations.pdf"
  resRevelationNotFound = 64751,    // "The revelation numbered %s ..."
  resIntroductionPath = 64752,
  resOrderFormPath = 64753,
  resThemesOverviewPath = 64754,
  resTempFolderUnusable = 64755,    // "The temporary folder %s cannot be written ..."
  resNoUsableWords = 64758,
  resAccessError = 64759,
  resFullTextNotice = 64760,
  resNoResult = 64761,
  resThemeNotice = 64762,
  resReadingFileSystem = 64763,
  resDecryptingControlFile = 64764,
  resUnpackingFileInformation = 64765,
  resReadingFileInformation = 64766,
  resVerifyingInstallation = 64767,
  // What a screen reader calls the controls whose captions do not say it.
  resThemeFieldName = 64768,          // "Search Theme Booklets"
  resFulltextFieldName = 64769,       // "Search Full Text"
  resNumberFieldName = 64770,         // "Open Proclamation"
  resThemeButtonName = 64771,         // "Search theme booklets"
  resFulltextButtonName = 64772,      // "Search full text"
  resOpenNumberButtonName = 64773,    // "Open proclamation"
  resPrintNumberButtonName = 64774,   // "Print proclamation"
  resThemeListName = 64775,           // the theme window's list of booklets
  resFulltextListName = 64776,        // the full-text window's list of proclamations
  resSearchResultCaption = 64778,
  resClose = 64779,
  resOpen = 64780,
  resPrint = 64781,
  resAdobeInstallerPath = 64782,    // "01_Readme\AdbeRdr709_en_US.exe"
  resContentPath = 64783,           // "02_Contents\Content.pdf"
};

// The text of a message; an unknown number gives the empty text.
std::string LoadResString(int id);
// The text with its first "%s" replaced by arg.
std::string FormatResString(int id, std::string_view arg);

}  // namespace veridon
