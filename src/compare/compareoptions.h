#pragma once
// What a comparison of two sources overlooks, kept in the settings (the compare window's
// check boxes; the command line reads the saved ones).
struct TCompareOptions {
  // Runs of blanks are one blank, and none at all at a line's ends or beside punctuation;
  // line ends as below. Blank lines still count.
  bool IgnoreSpace = false;
  // CR LF, LF and a last line without a line end are all alike.
  bool IgnoreEol = false;
  // In the object's own header ("create procedure [dbo].[x]") letter case, brackets and
  // quotes, and the default owner (dbo, public, main), are overlooked; objects whose names
  // differ only in letter case are paired when no other name fits.
  bool IgnoreHeaderName = false;

  bool Any() const { return IgnoreSpace || IgnoreEol || IgnoreHeaderName; }
  bool operator==(const TCompareOptions&) const = default;

  static TCompareOptions FromSettings();
  void Save() const;
};
