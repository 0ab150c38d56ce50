// The decoding of a format's data element of an answer into its format model.
#include "xfKestrav400Response.h"

long xfKestrav400Response::DecodeFormatData(xmlNodePtr /*element*/, xfFormatModel* /*format*/) {
    return 0;
}
