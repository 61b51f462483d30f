// Pages cannot then add members that every object would inherit.
Object.freeze(Object.prototype);
