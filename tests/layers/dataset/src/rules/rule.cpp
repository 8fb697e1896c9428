#include <QString>
#include <data/dataset.h>
