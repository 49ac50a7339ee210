// nme.text.SoftKeyboardType: the on-screen keyboard layouts an input field may ask for.
#include "kit/utils/KitConstants.hpp"

NME_KIT_CONSTANTS(SoftKeyboardType, "nme.text.SoftKeyboardType",
                  {{"DEFAULT", 0}, {"CONTACT", 1}, {"EMAIL", 2}, {"NUMBER", 3}, {"PUNCTUATION", 4}, {"URL", 5}});
