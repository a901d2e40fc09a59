#pragma once
// Attenuation factors of three coaxial cylinders seen in cross-section: a sample disc of
// radius r1, the can from r1 to r2 and a furnace wall from r3 to r4, in a beam of full width
// sw centred on the axis, for the scattering angle tth (radians; its sign is dropped).
// Each factor is the mean over the illuminated part of one body of exp(-sum mu L) for the
// incident plus scattered path through the bodies named:
//   aSample      sample scattering through sample, can and furnace
//   aCan         can scattering through can and furnace (sample absent)
//   aCanSample   can scattering through sample, can and furnace
//   aFurnaceAll  furnace scattering through sample, can and furnace
//   aFurnaceCan  furnace scattering through can and furnace
//   aFurnace     furnace scattering through the furnace alone
// r2 <= r1 means no can (muC is set to 0, aCan = aCanSample = 1), r4 <= r3 no furnace
// (muF set to 0, the furnace factors 1). The furnace factors are exact at 0, pi/2 and pi
// and a quadratic in tth between.
//
// A geometry the integration regions do not cover ends the program after a block listing
// r1..sw and a line saying what is wrong: a beam wider than sample and can that also covers
// the furnace bore or is too wide for its wall, a furnace with a beam narrower than the can,
// a furnace bore inside the can, a radius or beam width that is not positive, a value that
// is not a finite number.
void CylinderCorrections(float tth, float r1, float r2, float r3, float r4, float sw, float muS, float& muC,
                         float& muF, float& aSample, float& aCan, float& aCanSample, float& aFurnaceAll,
                         float& aFurnaceCan, float& aFurnace);
