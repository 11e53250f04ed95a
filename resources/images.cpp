// The pictures of the menus and the toolbar (placeholder until they are drawn).
#include "resources/images.h"

QIcon tarvImage(int) { return QIcon(); }
