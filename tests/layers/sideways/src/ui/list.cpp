#include "ui/editor.h"
// a comment may say QDate::currentDate() and "select * from sp"
