/*
 * Holds the one shared record of geometry, absorption coefficients and Gauss-Legendre rules that
 * the cylinder corrections work with.
 */
#include "reduction/CylinderCorrectionState.h"

CorrectionState& Corrections()
{
    static CorrectionState state;
    return state;
}

// Nodes fall from positive to negative and each weight stands at its node's index, so the two
// lists must keep the same order.
void StoreGaussRule9(CorrectionState& state)
{
    state.nodes9 = {0.968160240f, 0.836031107f, 0.613371433f, 0.324253423f, 0.0f,
                    -0.324253423f, -0.613371433f, -0.836031107f, -0.968160240f};
    state.weights9 = {0.0812743884f, 0.180648161f, 0.260610696f, 0.312347077f, 0.330239355f,
                      0.312347077f, 0.260610696f, 0.180648161f, 0.0812743884f};
}

void StoreGaussRule8(CorrectionState& state)
{
    state.nodes8 = {0.960289856f, 0.796666477f, 0.525532410f, 0.183434642f,
                    -0.183434642f, -0.525532410f, -0.796666477f, -0.960289856f};
    state.weights8 = {0.101228536f, 0.222381034f, 0.313706646f, 0.362683783f,
                      0.362683783f, 0.313706646f, 0.222381034f, 0.101228536f};
}
