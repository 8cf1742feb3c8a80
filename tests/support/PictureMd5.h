// MD5 of a decoded picture's planes as the CLI writes them.
#pragma once

#include <string>

class TComPic;

// No cropping; two bytes per sample above 8 bits; one plane for 4:0:0.
std::string pictureMd5(const TComPic& picture);
