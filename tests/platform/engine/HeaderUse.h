#ifndef KAVIO_ENGINE_HEADER_USE_H
#define KAVIO_ENGINE_HEADER_USE_H
/* Runs every call of dwyco.h once from C; returns the result of dwyco_exit. */
#ifdef __cplusplus
extern "C" {
#endif
int kavio_engine_header_use(void);
#ifdef __cplusplus
}
#endif
#endif
