#pragma once
// The file names a skin folder is made of. Linux file names are case-sensitive: every
// reference to a skin's files goes through these.
namespace skin {

// The skin's description: [Version] ver, skinname and the style sheet's name.
inline constexpr const char* SkinIniName = "skin.ini";
// The dialog skin of the skinned message window, beside skin.ini; the same layout as skin.ini.
inline constexpr const char* DialogSkinName = "dialog.in1";
// The style sheet a skin.ini that names none uses.
inline constexpr const char* DefaultStyleSheetName = "skin.qss";
// The only skin format we read.
inline constexpr int SkinVersion = 2;
// skinname's value when the file has none.
inline constexpr const char* UntitledSkinName = "Untitled";

} // namespace skin
