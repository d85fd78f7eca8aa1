/* The public header serves callers that are not C++. Nothing is called:
 * the tests load the library at run time. */
#include "signer/VantelSignXML.h"

#include <stddef.h>

int signerHeaderFromC(void) {
    __typeof__(DoSignXMLFile_WithSerial) *sign = NULL;
    __typeof__(SelectX509Certificate) *select = NULL;
    return sign == NULL && select == NULL && VANTEL_SIGN_NO_CERTIFICATE == 1 && VANTEL_INIT_OK == 0;
}
