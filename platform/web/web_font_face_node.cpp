// The face lookup for node: the page's face, read from the build folder.
#include "web_font_face.cpp"
