// nme.desktop.ClipboardFormats: the data formats of Clipboard.
#include "kit/utils/KitConstants.hpp"

// Each value is the key Clipboard stores under; only TEXT_FORMAT equals Clipboard::kText, so only
// it reaches the desktop clipboard.
NME_KIT_CONSTANTS(ClipboardFormats, "nme.desktop.ClipboardFormats",
                  {{"TEXT_FORMAT", "air:text"},
                   {"HTML_FORMAT", "air:html"},
                   {"RICH_TEXT_FORMAT", "air:rtf"},
                   {"URL_FORMAT", "air:url"},
                   {"FILE_LIST_FORMAT", "air:file list"},
                   {"BITMAP_FORMAT", "air:bitmap"}});
