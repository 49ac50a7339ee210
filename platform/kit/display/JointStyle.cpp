#include "kit/display/JointStyle.hpp"

// Registers ROUND, MITER and BEVEL as nme.display.JointStyle's script names.
NME_KIT_ENUM_REGISTER(jointStyleEnum, "nme.display.JointStyle", {"ROUND", "MITER", "BEVEL"});
