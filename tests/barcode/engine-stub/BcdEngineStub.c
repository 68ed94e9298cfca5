/* A stand-in for the linear barcode engine, built once per case of the binding tests:
   STUB_VERSION is what it reports, and STUB_OMIT (1-7) leaves out one of the seven entry
   points. Every call answers a fixed value the tests can recognise. */
#define STUB_EXPORT __attribute__((visibility("default")))

#if STUB_OMIT != 1
STUB_EXPORT int Bcd_GetVersion(void)
{
    return STUB_VERSION;
}
#endif
#if STUB_OMIT != 2
STUB_EXPORT int Bcd_CheckProtocol(int protocol)
{
    return protocol == 4;
}
#endif
#if STUB_OMIT != 3
STUB_EXPORT int Bcd_GetProtocolLimit(int protocol, int* minimum, int* maximum)
{
    *minimum = 3;
    *maximum = 30;
    return 1;
}
#endif
#if STUB_OMIT != 4
STUB_EXPORT int Bcd_CheckData(int protocol, const char* data, char* out, int mode, int doubleByte)
{
    out[0] = 0;
    return 1;
}
#endif
#if STUB_OMIT != 5
STUB_EXPORT int Bcd_CheckDataLength(int protocol, int length)
{
    return 1;
}
#endif
#if STUB_OMIT != 6
STUB_EXPORT int Bcd_GetControlParam(int protocol, int index)
{
    return 0;
}
#endif
#if STUB_OMIT != 7
STUB_EXPORT int Bcd_GetBarcode(void* record)
{
    return 7;
}
#endif
