/*
 * Turns message numbers into the texts and document paths the program shows or opens. One switch
 * holds nearly all of them as literals; only the long defective-CD message is assembled at run
 * time, from the rights holder and signatory data of the edition module. Texts with a "%s" come
 * out of the lookup with the marker still in place, and a second function built on that lookup
 * fills it in. Nothing is cached, so each call builds a new string.
 */
#include "app/autorun_resource.h"

#include "app/edition.h"

namespace veridon {
namespace {

// "\n\r" (line feed, carriage return) is the table's line break.
constexpr std::string_view kBreak = "\n\r";

// Built piece by piece because the names and the address come from edition data, while the
// sentences around them are fixed here.
std::string DefectiveMessage() {
  const auto& addr = edition::RightsHolder();
  std::string text;
  text += "This CD is defective or has been tampered with. The presentation and the software "
          "\"Veridon\" are protected by law and international treaties. All rights to this "
          "edition are held by:";
  // Two breaks in a row end the paragraph and leave one blank line before the address.
  text += kBreak;
  text += kBreak;
  for (std::string_view line : {addr.holder, addr.street, addr.town}) {
    text += line;
    text += kBreak;
  }
  text += addr.country;
  text += kBreak;
  text += kBreak;
  // The group's name lands between "The " and " do not intend", so it has to read as a plural
  // without its own article.
  text += "The ";
  text += edition::PublishersGroup();
  // The button name quoted here matches the text of resErrPrintOrderForm; change both together, or
  // the message points to a caption that is not there.
  text += " do not intend to spread erroneous proclamations. Please select the button "
          "\"Print Order Form\" close to the bottom of this window to order a new free copy of "
          "\"Veridon.\" We're sorry for any unconvenience.";
  text += kBreak;
  text += kBreak;
  text += edition::PublishersGroup();
  text += ",";
  text += kBreak;
  text += "  ";
  text += edition::SignatoryOne();
  text += " and ";
  text += edition::SignatoryTwo();
  return text;
}

}  // namespace

std::string LoadResString(int id) {
  switch (id) {
    case resCheckingGenuineCd: return "Checking for genuine CD....";
    case resNeedAdobeReader:
      return "To print the order form you need the free software Adobe Reader which is contained on "
             "this CD. Please press the button below.";
    case resDefectiveMessage: return DefectiveMessage();
    case resCdDefectiveHeading: return "This CD is defective!";
    case resCdDefectiveCaption: return "CD defective";
    case resErrInstallAcrobat: return "Install Adobe Reader";
    case resErrPrintOrderForm: return "Print Order Form";
    case resErrCloseWindow: return "Close Window";
    case resThemeSearchTitle: return "Search Theme Booklets";
    case resThemeDescriptionHeading: return "Description of Theme Booklets";
    case resMatchingProclamations: return "matching proclamations";
    case resFullTextSearchTitle: return "Full Text Search";
    // No trailing backslash: callers add it themselves, as DataArchivePath does to get
    // "05_Veridon\data.zip".
    case resDataFolder: return "05_Veridon";
    // Carries a backslash at both ends, so it can follow the data folder directly:
    // "05_Veridon\Theme Booklets\".
    case resThemeBookletsFolder: return "\\Theme Booklets\\";
    case resAllProclamationsFile: return "All Proclamations.pdf";
    case resRevelationNotFound:
      return "The revelation numbered %s doesn't exist or is untranslated. Please select another "
             "revelation.";
    case resIntroductionPath: return "02_Contents\\Introduction.pdf";
    case resOrderFormPath: return "02_Contents\\OrderFormLetter.en.pdf";
    case resThemesOverviewPath: return "07_HTML\\themes_overview.html";
    // A full or unwritable temporary folder says nothing about the CD: the
    // reader is told what to do instead of being shown the defective-CD window.
    case resTempFolderUnusable:
      return "The CD could not be checked: its check needs to write into the temporary folder %s, which is "
             "full or cannot be written. Please free some space there and start the program again.";
    case resNoUsableWords:
      return "Your search words cannot be used for this search. \n\rThey're containing stop-words "
             "which are generally \n\rused in almost every document rendering the search \n\rresult "
             "useless.";
    case resAccessError:
      return "An access error has occured. The selected revelation \n\rcouldn't be read from your "
             "CD. Please clean the CD \n\rwith a soft tissue and try again.";
    case resFullTextNotice:
      return "Your search for '%s' yielded the following result. The list below displays all "
             "revelations which contain ALL the given search words (AND search) doubleclicking on a "
             "title will display the document.";
    case resNoResult:
      return "Your search didn't yield any result. Please widen your choice of search words and/or "
             "check for spelling errors then try searching again.";
    case resThemeNotice:
      return "Your search for '%s' yielded the following result. The list below displays all theme "
             "booklets which contain ALL the given search words (AND search.) Select a booklet and "
             "open the document by doubleclick.";
    case resReadingFileSystem: return "Reading file system....";
    case resDecryptingControlFile: return "Decrypting control file....";
    case resUnpackingFileInformation: return "Unpacking file information....";
    case resReadingFileInformation: return "Reading file information....";
    case resVerifyingInstallation: return "Verifying installation....";
    case resThemeFieldName: return "Search Theme Booklets";
    case resFulltextFieldName: return "Search Full Text";
    case resNumberFieldName: return "Open Proclamation";
    case resThemeButtonName: return "Search theme booklets";
    case resFulltextButtonName: return "Search full text";
    case resOpenNumberButtonName: return "Open proclamation";
    case resPrintNumberButtonName: return "Print proclamation";
    case resThemeListName: return "Theme booklets found";
    case resFulltextListName: return "Proclamations found";
    case resSearchResultCaption: return "Search Result";
    case resClose: return "Close";
    case resOpen: return "Open";
    case resPrint: return "Print";
    // The main window also tests this path with FileExists to decide whether the install button is
    // shown and enabled, so a wrong path hides the button instead of raising an error.
    case resAdobeInstallerPath: return "01_Readme\\AdbeRdr709_en_US.exe";
    case resContentPath: return "02_Contents\\Content.pdf";
    // A number without a case, such as 64756, ends here silently, so a forgotten case shows up as
    // a blank text.
    default: return {};
  }
}

// The inserted argument is not scanned again, so a "%s" typed into a search field stays as typed.
// A text without the marker comes back unchanged and arg is dropped.
std::string FormatResString(int id, std::string_view arg) {
  std::string text = LoadResString(id);
  const auto at = text.find("%s");
  // The 2 is the length of "%s". In resRevelationNotFound the marker is at offset 24, so "0182"
  // gives "The revelation numbered 0182 doesn't exist...".
  if (at != std::string::npos) text.replace(at, 2, arg);
  return text;
}

}  // namespace veridon
