#pragma once
// The per-stage arithmetic of the warped lattice recursion, shared by the single
// filter (CUnitWIIRLattice) and the two-filter pass (CUnitWIIRLatticePair), so that
// every path forms each value with the same operations in the same order.
//
// Two passes run along the stages of one sample:
// - the prediction: what the previous states contribute to the output through the
//   allpass chain before the delay-free loop is closed (t, acc, c, p);
// - the state pass: the new chain states formed from the output (b, r).
// The prediction of the following sample needs only the new states, so it can ride
// along with the state pass, stage by stage, instead of waiting for its end.
//
// The running values are plain members so that they stay in registers; nothing
// here touches memory.

namespace usp {

template <typename T>
struct WIIRLatticeStages {
    // Constants of one sample: the warp and its negative, the allpass gain and the
    // denormal offset.
    T lambda;
    T negLambda;
    T mu;
    T d;

    // Prediction: allpass output t, accumulated contribution acc, the lattice term c
    // and its value one stage earlier p.
    T t = T(0);
    T acc = T(0);
    T c = T(0);
    T p = T(0);

    // State pass: the state just formed and the lattice term r.
    T b = T(0);
    T r = T(0);

    WIIRLatticeStages(T warp, T allpassGain, T offset)
        : lambda(warp), negLambda(-warp), mu(allpassGain), d(offset)
    {
    }

    // Prediction through stage 0 from the state a0 with coefficient k0.
    void predictFirst(T a0, T k0)
    {
        t = mu * a0;
        acc = k0 * t;
        c = -acc;
        p = T(0);
    }

    // Prediction through stage i from the state ai, with ki = k[i] and
    // kPrev = k[i - 1].
    void predictStage(T ai, T ki, T kPrev)
    {
        const T u = t - p * kPrev;
        t = mu * ai - lambda * u;
        const T kt = ki * t;
        acc = acc + kt;
        p = c;
        c = c - kt;
    }

    // New state 0 from the output y and the previous state a0.
    T stateFirst(T a0, T y)
    {
        b = lambda * a0 + y;
        r = y;
        return b;
    }

    // New state j from the new state j - 1 (held in b) and the previous states
    // aPrev = A[j - 1] and a = A[j], with kPrev = k[j - 1].
    // (-b) * lambda and b * (-lambda) round alike; the latter keeps the sign flip
    // off the dependency chain.
    T stateStage(T aPrev, T a, T kPrev)
    {
        const T v = (b * negLambda) + aPrev;
        b = ((lambda * a + v) - r * kPrev) + d;
        r = r - v * kPrev;
        return b;
    }
};

// The per-stage arithmetic of the coefficient update (tickCoefficients), shared by the
// single filter and the two-filter pass in the same way: the glide of one coefficient
// towards its target, and the loop gain, accumulated stage by stage over the new
// coefficients.
template <typename T>
struct WIIRLatticeCoefficientStages {
    // Constants of one update: the glide factor g and 1 - g, the resonance and the
    // denormal offset.
    T g;
    T oneMinusG;
    T rho;
    T d;
    T negLambda;

    // Loop gain: running values a, b and the sum s.
    T a;
    T b = T(1);
    T s = T(0);

    WIIRLatticeCoefficientStages(T glide, T resonance, T offset, T warp)
        : g(glide), oneMinusG(T(1) - glide), rho(resonance), d(offset), negLambda(-warp), a(-warp)
    {
    }

    // The coefficient k after one glide step towards target.
    T glide(T k, T target) const { return (g * k + oneMinusG * target * rho) + d; }

    // The loop gain's sums through a stage with the new coefficient k.
    void loopStage(T k)
    {
        s = s + a * k;
        const T aOld = a;
        a = negLambda * (a - b * k);
        b = b - aOld * k;
    }

    T loopGain() const { return T(1) / (T(1) - s); }
};

}  // namespace usp
