/* The public header must compile as plain C: the host may be written in either language. */
#include "kvocore.h"

int KvocoreHeaderIsC(void) {
    CAccountDidLoginFinishedDelegate login = 0;
    KvoDictionary* dict = 0;
    return login == 0 && dict == 0 && KVO_OK == 0;
}
